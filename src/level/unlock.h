// The lock overlays of the mission select: missions not yet open stay covered.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"

namespace velmora {

class unlock : public Component {
  public:
    // Entry i covers mission i + 1.
    std::vector<Ref<GameObject>> Locks;

    void Awake() override;
};

}  // namespace velmora
