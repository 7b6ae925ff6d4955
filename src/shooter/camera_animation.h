// The head's walking rhythm: position and angle waves that the view rig scales by the bob amounts.
#pragma once

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace velmora {

class MovementController;

// On the camera pivot. The waves run while the player moves on the ground and settle to 0 when
// the player stops.
class CameraAnimation : public Component {
  public:
    float stepsPerMetre = 0.6f;  // bob cycles per metre walked
    float settleSpeed = 6;       // how fast the waves fade once the player stops, per second

    Vec2 positionAnim{0, 0};  // x sideways, y up; -1..1
    Vec3 angleAnim{0, 0, 0};  // pitch, yaw, roll waves; -1..1
    float phase = 0;          // radians

    Ref<MovementController> movement;

    void Update() override;
};

}  // namespace velmora
