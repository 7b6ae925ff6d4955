// Bob amounts by state, the weapon's bob and the aiming field of view.
#include "shooter/sights_and_bob.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "shooter/camera_animation.h"
#include "shooter/input_state.h"
#include "shooter/movement_controller.h"
#include "shooter/player_controller.h"
#include "shooter/weapon_behaviour.h"
#include "shooter/weapon_set.h"

namespace velmora {

// Turns the player's state into bob strength, weapon swing and field of view each frame. One
// factor chosen from sprint, crouch and aim scales both the camera amounts and the weapon offsets,
// while the sideways look and the field of view ease towards their targets. PlayerController reads
// side and raise when it places the weapon root.
void SightsAndBob::Awake() {
    if (!movement) movement = GetComponent<MovementController>();
    if (!player) player = GetComponent<PlayerController>();
    if (!input) input = GetComponent<InputState>();
    fieldOfView = defaultFov;
}

void SightsAndBob::Update() {
    const float dt = Clock().deltaTime;
    if (!(dt > 0)) return;
    const MovementController* body = movement.Get();
    const PlayerController* p = player.Get();
    const bool zoomed = p && p->zoomed;

    float factor = 1;
    // The last match wins and factors are not multiplied: with the default tuning, aiming while
    // crouched gives 0.15, not 0.6 * 0.15.
    if (body && body->sprintActive) factor = sprintBobFactor;
    if (body && (body->crouched || body->prone)) factor = crouchBobFactor;
    if (zoomed) factor = zoomBobFactor;
    bobPositionAmt = walkPositionBob * factor;
    bobAngleAmt = walkAngleBob * factor;

    const float look = input ? std::clamp(input->lookX * 0.1f, -1.0f, 1.0f) : 0.0f;
    sideSway = Mathf::Lerp(sideSway, look, 8 * dt);

    if (const CameraAnimation* anim = cameraAnimation.Get(); anim && body && body->moving) {
        side = anim->positionAnim.x * weaponBob.x * factor;
        raise = anim->positionAnim.y * weaponBob.y * factor;
    } else {
        side = Mathf::Lerp(side, 0, 8 * dt);
        raise = Mathf::Lerp(raise, 0, 8 * dt);
    }

    float wantedFov = defaultFov;
    if (zoomed)
        if (const WeaponSet* set = weapons.Get())
            if (const WeaponBehaviour* weapon = set->CurrentWeaponBehaviour()) wantedFov = weapon->zoomFov;
    // At 0.02 s a frame the step is 0.24 of the gap, so going from 65 to 50 the first frame gives
    // 61.4.
    fieldOfView = Mathf::Lerp(fieldOfView, wantedFov, 12 * dt);
}

}  // namespace velmora
