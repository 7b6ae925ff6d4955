// The health kit of each mission.
#include "level/health_kit_grant.h"

#include "platform/core/engine.h"

namespace velmora {

void HealthKitGrant::Awake() {
    if (Settings().GetInt("Health") < kitsPerMission) Settings().SetInt("Health", kitsPerMission);
}

}  // namespace velmora
