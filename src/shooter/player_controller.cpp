// The player's hit points, aim, weapon root placement and use action.
#include "shooter/player_controller.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/navigation/navigation_system.h"
#include "platform/physics/physics_world.h"
#include "shooter/input_state.h"
#include "shooter/mouse_look.h"
#include "shooter/movement_controller.h"
#include "shooter/npc_state.h"
#include "shooter/sights_and_bob.h"
#include "shooter/weapon_behaviour.h"
#include "shooter/weapon_set.h"
#include "shooter/weapon_sway.h"

namespace velmora {

// Keeps the player's health, aiming state and weapon placement, and turns the use button into an
// order to an NPC. Both public damage calls end in one private routine, which raises the damage
// event and then, at zero, the death event. Each frame Update settles the zoom flag from the input
// and weapon state, and LateUpdate puts the weapon root at the view, using offsets held by
// WeaponSway and SightsAndBob. References assigned before waking are kept; Awake looks up the
// missing ones.
void PlayerController::Awake() {
    if (!input) input = GetComponent<InputState>();
    if (!movement) movement = GetComponent<MovementController>();
    if (!weapons)
        if (GameObject* root = weaponObj.Get()) weapons = root->GetComponentInChildren<WeaponSet>(true);
}

void PlayerController::Start() {
    GetEngine().time.timeScale = 1;
    if (detachFromRig && transform().parent()) {
        transform().SetParent(nullptr);
        detachedOnStart = true;
    }
}

GameObject* PlayerController::View() const {
    if (GameObject* view = viewObj.Get()) return view;
    return GetEngine().FindWithTag("MainCamera");
}

Vec3 PlayerController::ViewPosition() const {
    const GameObject* view = View();
    return view ? view->transform.position() : transform().position() + kUp * 0.8f;
}

Vec3 PlayerController::ViewForward() const {
    const GameObject* view = View();
    return view ? view->transform.forward() : transform().forward();
}

void PlayerController::ApplyDamage(float damage, Vec3 from) {
    TakeDamage(damage, from);
}

void PlayerController::ApplyDamage(float damage) {
    TakeDamage(damage, std::nullopt);
}

void PlayerController::TakeDamage(float damage, std::optional<Vec3> from) {
    // The negated comparison turns away NaN along with zero and negative damage; a negative amount
    // would otherwise add hit points.
    if (dead || !(damage > 0)) return;
    lastDamageFromKnown = from.has_value();
    if (from) lastDamageFrom = *from;
    // Overkill stops at zero: 10 points less 25 damage gives 0, not -15. The damage fields are
    // updated before the event, so its listeners read the new state.
    hitPoints = std::max(0.0f, hitPoints - damage);
    lastDamageTime = static_cast<float>(Clock().time);
    onDamaged.Invoke(damage);
    if (hitPoints <= 0) {
        dead = true;
        zoomed = false;
        if (InputState* in = input.Get()) in->inputEnabled = false;
        onDeath.Invoke();
    }
}

void PlayerController::HealPlayer(float amount) {
    if (dead || !(amount > 0)) return;
    hitPoints = std::min(maximumHitPoints, hitPoints + amount);
}

void PlayerController::Teleport(Vec3 position, Quat rotation) {
    transform().SetPosition(position);
    // Only the heading is taken, so a tilted rotation still leaves the player upright.
    const float yaw = EulerAngles(rotation).y;
    transform().SetRotation(AngleAxis(yaw, kUp));
    if (MovementController* body = movement.Get()) {
        body->velocity = Vec3{0, 0, 0};
        body->fallingDistance = 0;
    }
    // MouseLook sits on the view's parent and keeps its own yaw, so it is given the new heading
    // too; otherwise it would still hold the old one.
    if (const GameObject* view = View(); view && view->transform.parent())
        if (auto* look = view->transform.parent()->gameObject().GetComponent<MouseLook>()) look->yaw = yaw;
    teleportTime = static_cast<float>(Clock().time);
}

bool PlayerController::UseAimed() {
    PhysicsWorld* world = GetEngine().Get<PhysicsWorld>();
    if (!world) return false;
    RaycastHit hit;
    if (!world->Raycast(ViewPosition(), ViewForward(), useRange, useMask, hit)) return false;
    GameObject* object = hit.gameObject();
    // The search goes up the parents, so a collider on a child of the NPC counts. Only the ray's
    // nearest hit is tested, so a wall in between blocks the use.
    NpcState* npc = object ? object->GetComponentInParent<NpcState>() : nullptr;
    if (!npc || !npc->followOnUse || !npc->IsSwitchedOn()) return false;
    npc->CommandNPC();
    return true;
}

void PlayerController::UpdateZoom() {
    const InputState* in = input.Get();
    const WeaponSet* set = weapons.Get();
    const WeaponBehaviour* weapon = set ? set->CurrentWeaponBehaviour() : nullptr;
    const MovementController* body = movement.Get();
    const bool mayZoom = !dead && weapon && weapon->canZoom && !weapon->reloading &&
                         !(body && body->sprintActive) && !(set && set->offhandThrowActive);
    // Anything that forbids aiming clears the flag, so in toggle mode a reload or a sprint ends
    // the aim and a new press is needed to resume it.
    if (!mayZoom || !in) {
        zoomed = false;
        return;
    }
    zoomed = holdToZoom ? in->zoomHold : (in->zoomPress ? !zoomed : zoomed);
}

void PlayerController::Update() {
    if (dead) return;
    UpdateZoom();
    if (const InputState* in = input.Get(); in && in->usePress) UseAimed();
}

void PlayerController::LateUpdate() {
    PlaceWeaponRoot();
    // The crowd steers in full near the player, more cheaply far from it.
    if (auto* navigation = GetEngine().Get<NavigationSystem>()) navigation->SetFocus(transform().position());
}

void PlayerController::PlaceWeaponRoot() {
    GameObject* root = weaponObj.Get();
    const GameObject* view = View();
    if (!root || !view) return;
    // Third person: the camera turns the weapon; it is carried at the head.
    const MouseLook* look =
        view->transform.parent() ? view->transform.parent()->gameObject().GetComponent<MouseLook>() : nullptr;
    const MovementController* body = movement.Get();
    if (look && look->thirdPerson) {
        const float head = body ? body->targetHeadHeight : 0.8f;
        // Only the position is set here; the root's rotation is left as it was.
        root->transform.SetPosition(transform().position() + kUp * head);
        return;
    }
    // First person: at the view, offset by the sway, the bob and the landing dip.
    Vec3 offset{0, 0, 0};
    Quat rotation = view->transform.rotation();
    if (const auto* sway = root->GetComponent<WeaponSway>(); sway && sway->isActiveAndEnabled()) {
        offset += Vec3{sway->localSide, sway->localRaise, 0};
        rotation = rotation * sway->SwayRotation();
    }
    if (const auto* bob = GetComponent<SightsAndBob>())
        offset += Vec3{bob->side, bob->raise + bob->jumpDip, 0};
    root->transform.SetRotation(rotation);
    // The offset is in the view's own axes, so it is turned by the view's rotation alone; the
    // sway's rotation tilts the weapon without swinging this offset.
    root->transform.SetPosition(view->transform.position() + view->transform.rotation() * offset);
}

}  // namespace velmora
