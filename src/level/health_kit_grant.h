// How the player comes by health kits: every mission starts with one in hand, unless one is
// still left from before (kits do not pile up across missions).
#pragma once

#include "platform/core/component.h"

namespace velmora {

class HealthKitGrant : public Component {
  public:
    int kitsPerMission = 1;

    void Awake() override;
};

}  // namespace velmora
