// The follow camera's collision companion: keeps the camera on the target's side of walls.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "shooter/masks.h"

namespace velmora {

class CameraBumper : public Component {
  public:
    // Objects (with everything under them) that the collision test looks through: the camera
    // adds itself and its target.
    std::vector<Ref<GameObject>> ignoreList;
    uint32_t collisionMask = Masks::kBlastCover;
    float clearance = 0.3f;  // metres kept between the camera and a wall
    float pulledIn = 0;      // metres the camera is held nearer than wanted, eased by the blend

    void AddIgnored(GameObject* object);
    void RemoveIgnored(const GameObject* object);
    bool IsIgnored(const GameObject& object) const;

    // The position the camera should move towards: `wanted`, or nearer the target when a wall
    // stands between them. Moving in is immediate (the camera never shows the wall's far side);
    // moving back out eases at `blend` (0..1) per call.
    Vec3 Adjust(const Transform& target, const Transform& camera, Vec3 wanted, float blend);
};

}  // namespace velmora
