// Looking around: yaw and pitch from the look axes, the weapon's recoil kick and its recovery.
#pragma once

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace velmora {

class InputState;

// On the camera pivot. In first person it turns the pivot; in third person the view rig reads
// yaw and pitch and turns the camera itself. Outside an idle orbit the player's body takes the yaw.
class MouseLook : public Component {
  public:
    float sensitivity = 2;                        // degrees per unit of the look axes
    float minimumPitch = -85, maximumPitch = 85;  // degrees, up positive
    float recoilRecovery = 8;                     // degrees per second the kick returns at

    float yaw = 0;                              // degrees about world up, 0 looking along +Z
    float pitch = 0;                            // degrees, positive looking up
    float horizontalDelta = 0;                  // this frame's change of yaw
    float recoilX = 0, recoilY = 0;             // degrees of kick sideways and upwards
    Quat xQuat{1, 0, 0, 0}, yQuat{1, 0, 0, 0};  // the pitch and yaw rotations of the latest frame
    Quat baseRotation{1, 0, 0, 0};  // a rotation the look is relative to (identity on level ground)
    float movedTime = 0;            // seconds of game time when the view rig last took the look over
    bool thirdPerson = false;
    bool idleOrbit = false;  // the third-person camera orbits a player who stands still

    Ref<InputState> input;
    Ref<GameObject> playerObj;  // the body that turns with the yaw

    // Starts looking the way the body faces (the spawn marker's heading).
    void Start() override;
    void Update() override;
    // A shot's kick: `up` degrees upwards and `side` degrees sideways, recovered over time.
    void Kick(float up, float side);
    // The look's rotation now: base x yaw x pitch, recoil included.
    Quat LookRotation() const;
};

}  // namespace velmora
