// The health kit of each mission.
#include "level/health_kit_grant.h"

#include "platform/core/engine.h"
#include "platform/core/save_keys.h"

namespace velmora {

void HealthKitGrant::Awake() {
    if (Settings().GetInt(save::kHealth) < kitsPerMission) Settings().SetInt(save::kHealth, kitsPerMission);
}

}  // namespace velmora
