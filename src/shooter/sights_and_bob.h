// How strongly the view bobs and rolls in each state of the player, the weapon's bob offsets and
// the field of view that narrows while aiming through the sights.
#pragma once

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace velmora {

class CameraAnimation;
class InputState;
class MovementController;
class PlayerController;
class WeaponSet;

// On the player. The amounts are the scene's tuning for walking; sprinting, crouching and aiming
// scale them every frame. The view rig reads the amounts and the rolls and writes side, raise
// (cleared) and jumpDip.
class SightsAndBob : public Component {
  public:
    // Tuning for walking.
    Vec2 walkPositionBob{0.035f, 0.045f};    // metres sideways and up at a full wave
    Vec3 walkAngleBob{0.06f, 0.08f, 0.05f};  // degrees per frame-equivalent at a full wave
    float sprintBobFactor = 1.6f;
    float crouchBobFactor = 0.6f;
    float zoomBobFactor = 0.15f;
    Vec2 weaponBob{0.012f, 0.008f};  // metres the weapon swings at a full wave
    float defaultFov = 65;           // degrees

    // Read by the view rig.
    Vec2 bobPositionAmt{0, 0};  // camera position bob amounts (x, y)
    Vec3 bobAngleAmt{0, 0, 0};  // camera angle bob amounts (x, y, z)
    // Rolls: each is about the settled roll, in degrees, at full side input or full sideways look.
    float sprintStrafeRoll = 1.8f;
    float walkStrafeRoll = 1.0f;
    float lookRoll = 0.015f;
    float slowMoLookRoll = 0.01f;
    float swimLookRoll = 0.02f;
    float rollReturnSpeed = 4;
    float rollReturnSpeedUnderwater = 2;
    float sideSway = 0;  // the smoothed sideways look, -1..1
    // Written by the view rig and by this component.
    float side = 0, raise = 0;  // the weapon's bob offsets, metres
    float jumpDip = 0;          // the weapon's landing dip, metres
    float fieldOfView = 65;     // degrees; the front end draws with it

    Ref<MovementController> movement;
    Ref<PlayerController> player;
    Ref<InputState> input;
    Ref<CameraAnimation> cameraAnimation;
    Ref<WeaponSet> weapons;

    void Awake() override;
    void Update() override;
};

}  // namespace velmora
