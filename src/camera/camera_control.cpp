// The player's view rig, frame by frame.
#include "camera/camera_control.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/physics/physics_world.h"

namespace velmora {

// Places and turns the view each frame in third or first person. Awake gathers the rig's parts,
// and Update does nothing until Ready finds the required ones. ViewStep settles the view mode and
// a smoothed camera position, then hands over to ThirdPerson or FirstPerson, which share the
// pivot, the main camera and the horizontal and vertical angles. Each of these runs a one-time
// entry block, guarded by tpState, when the mode changes. LandingDip follows and passes its dip to
// the bob.
float CameraControl::ClampAngle(float angle, float min, float max) {
    // The remainder keeps its sign, so 370 becomes 10 and -370 becomes -10 before the limits
    // apply.
    return std::clamp(std::fmod(angle, 360.0f), min, max);
}

void CameraControl::Awake() {
    myTransform = &gameObject();
    if (!playerObj) playerObj = GetEngine().FindWithTag("Player");
    if (GameObject* main = GetEngine().FindWithTag("MainCamera"))
        mainCameraTransform = main;
    else
        mainCameraTransform = &gameObject();
    // Each lookup builds on the one before: the player gives the controller, the controller the
    // weapon root, the root its sway and weapon set. A missing link leaves the later references
    // unset.
    if (GameObject* p = playerObj.Get()) {
        playerObjTransform = p;
        player = p->GetComponent<PlayerController>();
        movement = p->GetComponent<MovementController>();
        sightsAndBob = p->GetComponent<SightsAndBob>();
        inputState = p->GetComponent<InputState>();
    }
    if (PlayerController* pc = player.Get()) weaponObj = pc->weaponObj;
    if (GameObject* root = weaponObj.Get()) {
        weaponSway = root->GetComponentInChildren<WeaponSway>(true);
        weaponSet = root->GetComponentInChildren<WeaponSet>(true);
    }
    if (Transform* parent = transform().parent()) {
        mouseLook = parent->gameObject().GetComponent<MouseLook>();
        cameraAnimation = parent->gameObject().GetComponent<CameraAnimation>();
    }
    animator = GetComponent<Animator>();
    zoomDistance = 0;
    currentDistance = 0;
    offsetAmt = offset;
}

bool CameraControl::Ready() {
    // The weapon set, the sway and the animator are not required here, so code that uses them must
    // test them first.
    const bool ready = playerObj && player && movement && sightsAndBob && inputState && mouseLook &&
                       cameraAnimation && mainCameraTransform && transform().parent();
    if (!ready && !warnedMissing_) {
        warnedMissing_ = true;
        Debug::LogError(
            "CameraControl: the player rig is incomplete (player with controller, body, input and bob; "
            "a camera pivot parent with mouse look and camera animation); the view stands still");
    }
    return ready;
}

Transform& CameraControl::Pivot() const {
    // Valid only once Ready has confirmed that there is a parent.
    return *transform().parent();
}

bool CameraControl::WeaponReady(float now) const {
    const WeaponSet* set = weaponSet.Get();
    const WeaponBehaviour* weapon = weaponBehaviour.Get();
    // False without a weapon, so a caller that gets true may use weaponBehaviour without another
    // test.
    return set && weapon && set->switchTime + weapon->readyTime < now;
}

float CameraControl::AdjustLineOfSight(Vec3 target, Vec3 dir) {
    PhysicsWorld* world = GetEngine().Get<PhysicsWorld>();
    RaycastHit hit;
    if (!world || !world->SphereCast(target, sphereSizeTpCol, dir, zoomDistance, clipMask, hit)) return 0;
    const GameObject* object = hit.gameObject();
    if (object && (object->CompareTag("Usable") || object->CompareTag("NoHitMark"))) return 0;
    // The result is a correction to the zoom distance, not a distance: with a zoom distance of 3
    // and a hit at 2 it is -1 plus the padding. A clear path gives 0.
    return hit.distance - zoomDistance + rayTestPadding;
}

void CameraControl::Update() {
    if (!Ready()) return;
    const GameTime& clock = Clock();
    const float dt = clock.deltaTime;
    // The smoothed frame time, in game time like the rest of the rig.
    const float sdt = clock.smoothDeltaTime * clock.timeScale;
    const float now = static_cast<float>(clock.time);
    // ThirdPerson divides by the time scale, so a paused game must not get past this test.
    if (clock.timeScale > 0 && dt > 0 && sdt > 0 && now > 0) ViewStep(dt, sdt, now);
    LandingDip(dt, now);
}

void CameraControl::ViewStep(float dt, float sdt, float now) {
    const InputState& in = *inputState;
    // A teleport counts as a move of the camera, which turns the position smoothing off for the
    // next 0.75 seconds.
    movingTime = std::max(movingTime, player->teleportTime);
    const bool zoomed = player->zoomed;
    weaponBehaviour = weaponSet ? weaponSet->CurrentWeaponBehaviour() : nullptr;

    // The view toggle: a press in first person switches at once; a tap in third person starts the
    // way back; holding it orbits freely.
    if (allowThirdPerson) {
        if (in.toggleCameraPress) {
            tpPressTime = now;
            tpPressState = false;
            if (!thirdPersonActive) {
                // Marks the press as used up, so that letting go of the same press does not start
                // the way back to first person.
                tpPressState = true;
                thirdPersonActive = true;
            }
        }
        if (!in.toggleCameraHold) {
            // The tap window is 30 frames at the current frame time: half a second at 60 frames
            // per second.
            if (now < tpPressTime + 30 * dt && !tpPressState) {
                if (!thirdPersonActive)
                    thirdPersonActive = true;
                else if (allowFirstPerson && !tpSwitching)
                    tpSwitching = true;
            }
            rotating = false;
            if (idleRotating) rotated = false;
            tpPressState = true;
        } else if (now > tpPressTime + 0.2f && !zoomed) {
            rotating = true;
        }
    }

    // A scope that needs the first-person view takes it for as long as the player aims.
    if (const WeaponBehaviour* weapon = weaponBehaviour.Get(); weapon && weapon->zoomForcesFirstPerson) {
        if (zoomed && thirdPersonActive && WeaponReady(now)) {
            thirdPersonActive = false;
            // Remembers that the scope took the view away from third person, so that the end of
            // aiming gives it back. A player who was already in first person stays there.
            tpScopeState = true;
        }
        if (tpScopeState && !zoomed) {
            tpScopeState = false;
            thirdPersonActive = true;
        }
    } else {
        tpScopeState = false;
    }

    if (const Animator* a = animator.Get(); a && a->GetCurrentAnimatorStateInfo(0).normalizedTime > 0.99f)
        CameraAnglesAnim = Vec3{0, 0, 0};

    const Transform& body = playerObjTransform->transform;
    // Leaning shifts the view sideways in first person only.
    targetPos = thirdPersonActive ? body.position() : body.position() + body.right() * movement->leanPos;

    if (now < movingTime + 0.75f) {
        // This is a smoothing time, so 0 makes the camera keep up with the body at once.
        // Afterwards it grows by the frame time up to its limit, which brings the lag back
        // gradually. A body under an unusual parent gets only 0.01, to be followed closely.
        lerpSpeedAmt = 0;
    } else {
        const Transform* parent = body.parent();
        const bool normalPlace = player->detachedOnStart ? parent == nullptr
                                                         : (parent && movement->mainObj &&
                                                            &parent->gameObject() == movement->mainObj.Get());
        lerpSpeedAmt = Mathf::MoveTowards(lerpSpeedAmt, normalPlace ? camSmoothSpeed : 0.01f, dt);
    }

    tempLerpPos = SmoothDamp(tempLerpPos, targetPos, dampVel, lerpSpeedAmt, sdt);
    dampOrg = Mathf::SmoothDamp(dampOrg, movement->targetHeadHeight, dampVelocity,
                                movement->headHeightSmoothTime, sdt);

    float stance = 0;
    if (movement->crouched && movement->moving)
        stance = offsetAmt.y * 0.5f;
    else if (movement->prone)
        stance = offsetAmt.y * -0.7f;
    else if (movement->swimming && zoomed)
        stance = offsetAmt.y * -0.3f;
    stancePos = stance;
    stancePosAmt = Mathf::Lerp(stancePosAmt, stance, 4 * dt);

    if (thirdPersonActive) {
        camPos = tempLerpPos + body.up() * stancePosAmt;
    } else {
        const Vec2 anim = cameraAnimation->positionAnim;
        const Vec2 bob = sightsAndBob->bobPositionAmt;
        // Animation and bob are multiplied, so either one at zero removes that offset. Head height
        // is added here only; third person uses the stance offset instead.
        camPos = tempLerpPos + body.right() * (anim.x * bob.x) + Vec3{0, dampOrg + anim.y * bob.y, 0};
    }

    if (thirdPersonActive)
        ThirdPerson(dt, sdt, now);
    else
        FirstPerson(dt, now);
}

void CameraControl::ThirdPerson(float dt, float sdt, float now) {
    const InputState& in = *inputState;
    MouseLook& look = *mouseLook;
    Transform& pivot = Pivot();
    Transform& mainCamera = mainCameraTransform->transform;
    const bool zoomed = player->zoomed;

    // Runs once on entering third person. It takes over the pivot's present heading and starts the
    // smoothed distance close to the player, so that the camera glides out to 65% of the largest
    // zoom.
    if (!tpState) {
        look.movedTime = now;
        look.yaw = pivot.eulerAngles().y;
        camRotation = pivot.rotation();
        currentDistance = 0;
        zoomDistance = maxZoom * 0.65f;
        smoothedDistance = tpModeSwitchZoomDist - (movement->sprintActive ? 0.35f : 0.2f);
        if (WeaponSway* sway = weaponSway.Get()) sway->SetEnabled(false);
        tpState = true;
    }

    if (GameObject* root = weaponObj.Get()) root->transform.SetRotation(mainCamera.rotation());
    look.thirdPerson = true;

    horizontal = look.yaw;
    vertical = ClampAngle(look.pitch + look.recoilY, verticalMin, verticalMax);
    horizontal = ClampAngle(horizontal, -360, 360);

    // Three distances work together: zoomDistance is the goal, smoothedDistance eases towards it,
    // and currentDistance is the wall correction added when the camera is placed.
    smoothedDistance = Mathf::Lerp(smoothedDistance, zoomDistance, 9 * sdt);
    targetPos2 = camPos + kUp * (offsetAmt.y * 1.25f);
    // Dividing by the time scale cancels the one in sdt, so the view turns equally fast in slow
    // motion. At a smoothed frame time of 1/60 second the share is 0.35 per frame.
    camRotation = glm::slerp(camRotation, Euler(-vertical, horizontal, 0),
                             Mathf::Clamp01(sdt * 0.35f * 60 / Clock().timeScale));
    // Dividing the side offset by the distance keeps it constant once the direction is multiplied
    // back: 0.5 at distance 2 gives 0.25 per unit, and 0.5 again at the camera. At distance zero
    // the last direction is kept.
    if (smoothedDistance != 0)
        direction = camRotation * (Vec3{0, 0, -1} - Vec3{1, 0, 0} * offsetAmt.x / smoothedDistance);

    if (tpSwitching) {
        offsetAmt.x = Mathf::Lerp(offsetAmt.x, 0, 6 * sdt);
        offsetAmt.y = Mathf::Lerp(offsetAmt.y, fpZoomHeadHeight, 6 * sdt);
        zoomDistance = tpModeSwitchZoomDist;
        currentDistance = Mathf::SmoothDamp(currentDistance, 0, distanceVelocity, 0.075f, dt);
        // The easing only approaches its goal, so the switch completes within a margin of 0.2.
        // First person takes over on the next frame.
        if (smoothedDistance < tpModeSwitchZoomDist + 0.2f) {
            smoothedDistance = targetDistance = currentDistance = zoomDistance = 0;
            targetPos2 = camPos + kUp * (offsetAmt.y * (movement->CapsuleHeight() * 0.5f));
            thirdPersonActive = false;
            tpSwitching = false;
        }
    } else {
        targetDistance = AdjustLineOfSight(targetPos2, direction);
        // The minimum limits how far the easing may lag behind a wall. If the correction jumps
        // from 0 to -2, the camera is at -1.5 or nearer in the same frame and eases the rest.
        currentDistance = std::min(targetDistance + 0.5f, Mathf::SmoothDamp(currentDistance, targetDistance,
                                                                            distanceVelocity, 0.15f, dt));
        offsetAmt.x = Mathf::Lerp(offsetAmt.x, offset.x, 6 * sdt);
        offsetAmt.y = Mathf::Lerp(offsetAmt.y, offset.y, 6 * sdt);
        if (zoomed) {
            if (!zoomState) {
                // Saved once per aim, before the zoom distance is overwritten, so that lowering
                // the weapon restores the player's own distance.
                previousZoomDist = zoomDistance;
                zoomState = true;
            }
            if (WeaponReady(now) && weaponBehaviour->meleeSwingDelay == 0) zoomDistance = minZoom;
        } else {
            if (zoomState) {
                zoomDistance = previousZoomDist;
                zoomState = false;
            }
            if (rotating) zoomDistance = std::clamp(zoomDistance - 5 * in.scroll, minZoom, maxZoom);
        }
    }

    // Orbit while the toggle is held, or around a player who does nothing at all.
    const WeaponBehaviour* weapon = weaponBehaviour.Get();
    const bool released = !weapon || now >= weapon->fireReleaseTime + 0.1f;
    const bool throwing = weaponSet && weaponSet->offhandThrowActive;
    const bool idle = in.moveX == 0 && in.moveY == 0 && !in.fireHold && !in.grenadeHold && !in.meleePress &&
                      released && !throwing && !constantLooking && !zoomed;
    Transform* placed = nullptr;
    // While orbiting, only the main camera is placed and the pivot keeps its heading. Otherwise
    // the pivot itself is turned and placed. angleState is true while the pivot is in charge, so
    // each handover runs once.
    if (rotating || idle) {
        if (angleState) {
            pivot.SetRotation(mainCamera.rotation());
            angleState = false;
        }
        idleRotating = true;
        if (rotating && (in.moveX != 0 || in.moveY != 0)) {
            // Walking during a held orbit marks the heading to be restored: when the orbit ends,
            // the yaw is read back from the pivot. After an orbit at a standstill the view keeps
            // the direction it was turned to.
            rotated = true;
            idleRotating = false;
        }
        look.idleOrbit = true;
        mainCamera.SetRotation(camRotation);
        placed = &mainCamera;
    } else {
        if (!angleState) {
            if (rotated) {
                look.yaw = pivot.eulerAngles().y;
                rotated = false;
            }
            mainCamera.SetPosition(pivot.position());
            mainCamera.SetRotation(pivot.rotation());
            angleState = true;
        }
        idleRotating = false;
        look.idleOrbit = false;
        pivot.SetRotation(camRotation);
        placed = &pivot;
    }
    placed->SetPosition(camPos + direction * (currentDistance + smoothedDistance) + kUp * offsetAmt.y);

    if (!movement->moving) {
        sightsAndBob->side = 0;
        sightsAndBob->raise = 0;
    }
}

void CameraControl::FirstPerson(float dt, float now) {
    MouseLook& look = *mouseLook;
    Transform& pivot = Pivot();
    Transform& mainCamera = mainCameraTransform->transform;

    // Runs once on returning from third person. The horizontal and vertical angles carry over, so
    // the player goes on looking the same way. The vertical angle already contains the recoil,
    // which is therefore cleared so that it does not count twice.
    if (tpState) {
        look.movedTime = now;
        look.SetEnabled(false);
        pivot.SetRotation(Euler(-vertical, horizontal, 0));
        mainCamera.SetRotation(pivot.rotation());
        look.SetEnabled(true);
        look.yaw = horizontal;
        look.pitch = vertical;
        look.horizontalDelta = 0;
        look.recoilY = 0;
        look.recoilX = 0;
        look.xQuat = look.yQuat = look.baseRotation = Quat{1, 0, 0, 0};
        if (WeaponSway* sway = weaponSway.Get()) {
            sway->SetEnabled(true);
            sway->localRaise = 0;
            sway->localSide = 0;
        }
        tpState = false;
    }

    pivot.SetPosition(camPos);
    mainCamera.SetPosition(camPos);
    look.thirdPerson = false;

    const SightsAndBob& bob = *sightsAndBob;
    if (Clock().timeSinceLevelLoad < 1)
        returnSpeedAmt = 32;
    else
        returnSpeedAmt = viewUnderwater ? bob.rollReturnSpeedUnderwater : bob.rollReturnSpeed;

    const float timeScale = Clock().timeScale;
    if (movement->sprintActive) {
        rollAmt = bob.sprintStrafeRoll;
        // Sprinting at normal speed gives no look roll, as the first factor is 0. At a time scale
        // of 0.5 it is -500 times the slow-motion setting, twice the walking value.
        lookRollAmt = (1 - timeScale) * -1000 * bob.slowMoLookRoll;
    } else {
        rollAmt = bob.walkStrafeRoll;
        if (viewUnderwater)
            lookRollAmt = bob.swimLookRoll * -100;
        else if (timeScale < 1)
            lookRollAmt = (1 - timeScale) * -500 * bob.slowMoLookRoll;
        else
            lookRollAmt = bob.lookRoll * -100;
    }

    Transform& own = transform();
    // The rotation eases back to neutral before the angles are read below. When the main camera is
    // this object, this makes the offsets added each frame fade instead of piling up.
    own.SetLocalRotation(
        glm::slerp(own.localRotation(), Quat{1, 0, 0, 0}, Mathf::Clamp01(dt * returnSpeedAmt)));
    // At 60 frames per second this is 1.25, and a frame of a second or longer is capped at 75.
    deltaAmt = Mathf::Clamp01(dt) * 75;

    const Vec3 e = mainCamera.localEulerAngles();
    const Vec3 a = cameraAnimation->angleAnim;
    const Vec3 b = bob.bobAngleAmt;
    const float roll = dt * returnSpeedAmt;
    tempCamAngles =
        Euler(e.x - a.y * b.y * deltaAmt + deltaAmt * CameraAnglesAnim.x,
              e.y - a.x * b.x * deltaAmt + deltaAmt * CameraAnglesAnim.y,
              e.z - a.z * b.z * deltaAmt + deltaAmt * CameraAnglesAnim.z - 3 * movement->leanAmt * roll -
                  movement->inputX * rollAmt * roll - bob.sideSway * lookRollAmt * roll);
    own.SetLocalRotation(tempCamAngles);
}

void CameraControl::LandingDip(float dt, float now) {
    const MovementController& body = *movement;
    const bool grounded = body.fallingDistance < 1.25f && !body.jumping;
    if (grounded && !landState) {
        landStartTime = now;
        landState = true;
    }
    // The landing is re-armed only after the dip has run out, so a hop during the dip does not
    // restart it.
    if (!grounded && landState && landStartTime + landTime < now) landState = false;

    if (now < landStartTime + landTime) {
        const float step = landAmt * std::min(0.1f, dt);
        // The first half of the landing time goes down and the second comes back up by equal
        // rates. Capping the step at 0.1 seconds keeps a slow frame from making a deep jolt, and
        // the reset to 0 below clears what uneven frames leave over.
        landValue += now < landStartTime + landTime * 0.5f ? -step : step;
    } else {
        landValue = 0;
    }
    gunDown = landValue * (player->zoomed ? 0.1f : 0.3f);
    // The dip is held back for 0.75 seconds after a teleport or other move.
    sightsAndBob->jumpDip = now > movingTime + 0.75f ? gunDown : 0;
}

}  // namespace velmora
