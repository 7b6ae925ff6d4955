// The NPC attack component's shots and reloads.
#include "shooter/npc_attack.h"

#include "platform/core/engine.h"
#include "platform/physics/physics_world.h"
#include "shooter/factions.h"
#include "shooter/npc_damage.h"
#include "shooter/npc_state.h"
#include "shooter/player_controller.h"

namespace velmora {

// Fires one shot per call from the NPC's eyes towards the brain's lastVisibleTargetPosition and
// hands the damage to the player or NPC it met. The brain supplies the target, the aim point and
// the layer mask. The shot that empties the magazine starts the reload coroutine, whose flag makes
// further calls return early until the wait ends.
void NpcAttack::Fire() {
    NpcState* brain = gameObject().GetComponent<NpcState>();
    PhysicsWorld* world = GetEngine().Get<PhysicsWorld>();
    if (!brain || !world || !brain->target) return;
    const float now = static_cast<float>(Clock().time);
    // Compared with the engine's waiting tolerance: an interval of 30 frames is 30 frames.
    if (reloading || now - lastFireTime + 1e-4f < fireRate) return;
    lastFireTime = now;

    const Vec3 eye = brain->EyePoint();
    const Vec3 toAim = brain->lastVisibleTargetPosition - eye;
    const float length = glm::length(toAim);
    // An aim point practically at the eyes has no direction to normalise, so the NPC then shoots
    // straight ahead.
    const Vec3 aim = length > 1e-4f ? toAim / length : transform().forward();
    const Vec3 direction = SpreadDirection(aim, inaccuracy, Rng());
    const ShotResult shot = CastShot(*world, eye, direction, range, brain->searchMask, &gameObject());

    if (shot.player) {
        // A friend that the player has not attacked never hurts the player.
        const bool friendly = brain->factionNum == Factions::kPlayerSide && !brain->playerAttacked;
        if (!friendly) shot.player->ApplyDamage(damage, eye);
    } else if (shot.npc) {
        shot.npc->ApplyDamage(damage, DamageSource::Npc(brain));
    }
    if (AudioSource* fx = fireFx.Get(); fx && fireSnd) fx->PlayOneShot(fireSnd);
    onFired.Invoke(shot);

    // A magazine size of 0 stops the test before the decrement, so bulletsLeft stays as it is and
    // no reload starts.
    if (bulletsPerClip > 0 && --bulletsLeft <= 0) {
        reloading = true;
        StartCoroutine(Reload());
    }
}

Routine NpcAttack::Reload() {
    reloading = true;
    co_await WaitForSeconds{reloadTime};
    bulletsLeft = bulletsPerClip;
    reloading = false;
}

}  // namespace velmora
