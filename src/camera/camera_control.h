// The player's view rig, on the main camera: a first-person view at the player's smoothed head
// with lean, bob, roll and a landing dip, and a third-person orbit with zoom and obstacle pull-in.
#pragma once

#include <cstdint>

#include "platform/animation/animator.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "shooter/camera_animation.h"
#include "shooter/input_state.h"
#include "shooter/masks.h"
#include "shooter/mouse_look.h"
#include "shooter/movement_controller.h"
#include "shooter/player_controller.h"
#include "shooter/sights_and_bob.h"
#include "shooter/weapon_behaviour.h"
#include "shooter/weapon_set.h"
#include "shooter/weapon_sway.h"

namespace velmora {

// The main camera's parent is the camera pivot, which carries the mouse look and the walking
// waves; the player's object carries the controller, the body, the input state and the bob.
class CameraControl : public Component {
  public:
    Ref<GameObject> playerObj;  // the player (scene); the object tagged "Player" when empty
    Ref<GameObject> weaponObj;  // the weapon root, taken from the player controller on creation
    // Objects whose transforms the rig reads and moves: its own, the player's, the main camera's.
    Ref<GameObject> myTransform, playerObjTransform, mainCameraTransform;

    Ref<MovementController> movement;
    Ref<SightsAndBob> sightsAndBob;
    Ref<MouseLook> mouseLook;
    Ref<PlayerController> player;
    Ref<InputState> inputState;
    Ref<WeaponSway> weaponSway;
    Ref<CameraAnimation> cameraAnimation;
    Ref<Animator> animator;  // the camera's own
    Ref<WeaponSet> weaponSet;
    Ref<WeaponBehaviour> weaponBehaviour;  // the current weapon

    bool constantLooking = false;    // the idle orbit never engages
    Vec3 CameraAnglesAnim{0, 0, 0};  // degrees, set by the camera's animation
    Quat tempCamAngles{1, 0, 0, 0};
    float deltaAmt = 0;
    float returnSpeedAmt = 4;
    bool landState = false;
    float landStartTime = 0, landTime = 0.35f, landAmt = 1, landValue = 0, gunDown = 0;
    bool allowThirdPerson = true, allowFirstPerson = true, thirdPersonActive = false;
    Vec3 dampVel{0, 0, 0};
    float camSmoothSpeed = 0.075f;  // seconds
    float lerpSpeedAmt = 0;         // seconds
    // Seconds of game time of the latest forced move of the player (the player controller's Teleport).
    float movingTime = 0;
    Vec3 targetPos{1, 1, 1}, targetPos2{0, 0, 0}, camPos{0, 0, 0}, tempLerpPos{1, 1, 1};
    float rollAmt = 0, lookRollAmt = 0;
    Vec2 offset{0, 0};  // third-person shoulder offset: x sideways, y height (scene)
    Vec2 offsetAmt{0, 0};
    float minZoom = 1.45f, maxZoom = 10;
    float vertical = 0, horizontal = 0;  // degrees
    float verticalMin = -25, verticalMax = 85;
    bool angleState = false, tpState = false;
    float tpPressTime = 0;
    bool tpPressState = true, rotating = false, idleRotating = false, rotated = false;
    float zoomDistance = 0, previousZoomDist = 0;
    bool zoomState = false;
    float sphereSizeTpCol = 0.3f;
    float rayTestPadding = -0.5f;
    float smoothedDistance = 0, targetDistance = 0, currentDistance = 0;
    Vec3 direction{0, 0, -1};
    Quat camRotation{1, 0, 0, 0};
    bool tpSwitching = false, tpScopeState = false;
    float fpZoomHeadHeight = 1.27f;
    float tpModeSwitchZoomDist = 0.65f;
    float distanceVelocity = 0, dampVelocity = 0;
    float dampOrg = 0;
    float stancePos = 0, stancePosAmt = 0;
    bool viewUnderwater = false;
    uint32_t clipMask = Masks::kBlastCover;  // layers that block the third-person camera (scene)

    void Awake() override;
    void Update() override;

    // The floating remainder of angle / 360 (sign kept), clamped to [min, max].
    static float ClampAngle(float angle, float min, float max);
    // How much nearer the third-person camera must come: the sphere cast from `target` along
    // `direction` for zoomDistance against clipMask; 0 when clear or when the hit object is tagged
    // "Usable" or "NoHitMark".
    float AdjustLineOfSight(Vec3 target, Vec3 direction);

  private:
    bool Ready();
    void ViewStep(float dt, float sdt, float now);
    void ThirdPerson(float dt, float sdt, float now);
    void FirstPerson(float dt, float now);
    void LandingDip(float dt, float now);
    bool WeaponReady(float now) const;
    Transform& Pivot() const;

    bool warnedMissing_ = false;
};

}  // namespace velmora
