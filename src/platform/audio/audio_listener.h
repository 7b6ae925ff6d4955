// The ears of the scene (on the main camera): where placed sounds are heard from.
#pragma once

#include "platform/core/component.h"

namespace velmora {

class AudioListener final : public Component {
  public:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace velmora
