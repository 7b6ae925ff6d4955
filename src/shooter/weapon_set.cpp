// Holding, firing, switching and throwing.
#include "shooter/weapon_set.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/save_keys.h"
#include "platform/physics/physics_world.h"
#include "shooter/grenade.h"
#include "shooter/input_state.h"
#include "shooter/mouse_look.h"
#include "shooter/movement_controller.h"
#include "shooter/npc_damage.h"
#include "shooter/player_controller.h"

namespace velmora {

// Runs the player's weapons from input: each frame Update handles switching, the grenade, the
// melee blow, the reload and the shot, in that order, and does nothing while the player is dead or
// time stands still. After Start has put everything away, only SelectWeapon changes the held
// weapon, keeping currentWeapon, the active object and switchTime in step. The throw coroutine
// shares offhandThrowActive with the trigger and the blow, which are refused until the throw ends.
void WeaponSet::Awake() {
    if (weapons.empty())
        for (WeaponBehaviour* w : gameObject().GetComponentsInChildren<WeaponBehaviour>(true))
            weapons.emplace_back(w);
}

void WeaponSet::Start() {
    if (!player) player = GetEngine().FindObjectOfType<PlayerController>();
    if (PlayerController* p = player.Get()) {
        if (!input) input = p->input;
        if (!movement) movement = p->movement;
    }
    // A stored number with no weapon in the set falls back to defaultWeapon, and to the sidearm if
    // that one is missing too.
    int chosen = Settings().GetInt(save::kEquipeItem);
    if (!FindWeapon(chosen)) chosen = FindWeapon(defaultWeapon) ? defaultWeapon : sidearmNumber;
    for (const Ref<WeaponBehaviour>& w : weapons) {
        if (!w) continue;
        w->haveWeapon = w->weaponNumber == chosen || w->weaponNumber == sidearmNumber;
        w->gameObject().SetActive(false);
    }
    // Nothing is in hand now that each object is switched off. A leftover number equal to chosen
    // would make SelectWeapon return early and leave that weapon's object inactive.
    currentWeapon = 0;
    if (!SelectWeapon(chosen)) {
        std::vector<WeaponBehaviour*> carried = CarriedWeapons();
        if (!carried.empty()) SelectWeapon(carried.front()->weaponNumber);
    }
}

// Weapons with no row in the table keep their stats. The grenade count starts over from the table,
// whatever was left.
void WeaponSet::ApplyTable(const WeaponTable& table) {
    for (const Ref<WeaponBehaviour>& w : weapons)
        if (w)
            if (const WeaponStats* stats = table.Find(w->weaponNumber)) w->Apply(*stats);
    grenade = table.grenade;
    grenades = table.grenade.count;
}

PlayerController* WeaponSet::Player() const {
    return player.Get();
}

WeaponBehaviour* WeaponSet::FindWeapon(int number) const {
    for (const Ref<WeaponBehaviour>& w : weapons)
        if (w && w->weaponNumber == number) return w.Get();
    return nullptr;
}

WeaponBehaviour* WeaponSet::CurrentWeaponBehaviour() const {
    return FindWeapon(currentWeapon);
}

// Built afresh on each call. With weapon 4 chosen at the start and sidearm 2 the order is 4, 2;
// with the sidearm itself chosen it is just 2.
std::vector<WeaponBehaviour*> WeaponSet::CarriedWeapons() const {
    std::vector<WeaponBehaviour*> carried;
    for (const Ref<WeaponBehaviour>& w : weapons)
        if (w && w->haveWeapon && w->weaponNumber != sidearmNumber) carried.push_back(w.Get());
    if (WeaponBehaviour* sidearm = FindWeapon(sidearmNumber); sidearm && sidearm->haveWeapon)
        carried.push_back(sidearm);
    return carried;
}

bool WeaponSet::SelectWeapon(int number) {
    WeaponBehaviour* next = FindWeapon(number);
    if (!next || !next->haveWeapon) return false;
    // Choosing the held weapon again succeeds without restarting its ready time or cancelling its
    // reload.
    if (number == currentWeapon) return true;
    if (WeaponBehaviour* held = CurrentWeaponBehaviour()) {
        held->CancelReload();
        held->gameObject().SetActive(false);
    }
    next->gameObject().SetActive(true);
    currentWeapon = number;
    switchTime = static_cast<float>(Clock().time);
    if (PlayerController* p = Player()) p->zoomed = false;
    return true;
}

void WeaponSet::NextWeapon() {
    const std::vector<WeaponBehaviour*> carried = CarriedWeapons();
    if (carried.size() < 2) return;
    // The step wraps round: from index 1 of two weapons, (1 + 1) % 2 gives 0. If the held weapon
    // is not in the list, the first one is taken.
    auto it = std::find(carried.begin(), carried.end(), CurrentWeaponBehaviour());
    const size_t at =
        it == carried.end() ? 0 : static_cast<size_t>(it - carried.begin() + 1) % carried.size();
    SelectWeapon(carried[at]->weaponNumber);
}

Stance WeaponSet::CurrentStance() const {
    Stance s;
    if (const PlayerController* p = Player()) s.zoomed = p->zoomed;
    if (const MovementController* m = movement.Get()) {
        // Being off the ground counts as moving, and lying prone counts as crouched.
        s.moving = m->moving || !m->grounded;
        s.crouched = m->crouched || m->prone;
    }
    return s;
}

bool WeaponSet::PullTrigger() {
    WeaponBehaviour* weapon = CurrentWeaponBehaviour();
    PlayerController* p = Player();
    if (!weapon || !p || p->dead || offhandThrowActive) return false;
    const float now = static_cast<float>(Clock().time);
    // With a switch at 10 s and a readyTime of 0.5 s, shots are refused until 10.5 s.
    if (now < switchTime + weapon->readyTime) return false;
    if (!weapon->Fire(p->ViewPosition(), p->ViewForward(), &p->gameObject(), CurrentStance())) return false;
    if (weapon->lastShot.npc) hitMarkTime = now;
    if (MouseLook* l = look.Get())
        l->Kick(weapon->recoil, Rng().Range(-weapon->recoilSide, weapon->recoilSide));
    return true;
}

bool WeaponSet::ThrowGrenade() {
    PlayerController* p = Player();
    if (grenades <= 0 || offhandThrowActive || !p || p->dead) return false;
    // The grenade is spent and the flag raised before the coroutine starts, so a second press
    // during the delay is turned down.
    --grenades;
    offhandThrowActive = true;
    p->zoomed = false;
    StartCoroutine(Throw());
    return true;
}

Routine WeaponSet::Throw() {
    co_await WaitForSeconds{grenade.throwDelay};
    // Looked up again after the wait, as the player may have died or gone meanwhile; then no
    // grenade appears.
    PlayerController* p = Player();
    if (p && !p->dead) {
        const Vec3 forward = p->ViewForward();
        Vec3 carried{0, 0, 0};
        if (const MovementController* m = movement.Get()) carried = m->velocity;
        Grenade* thrown = nullptr;
        GetEngine().Instantiate([&](Engine& e) {
            GameObject* object = e.CreateObject("Grenade");
            object->transform.SetLocalPosition(p->ViewPosition() + forward * 0.4f);
            thrown = object->AddComponent<Grenade>();
            // The thrower's own velocity is added, so running forward lengthens the throw.
            // Standing still and looking level with a throwSpeed of 14, the grenade leaves at 14
            // m/s forward and 2 m/s upward.
            thrown->velocity = forward * grenade.throwSpeed + kUp * 2.0f + carried;
            thrown->fuseTime = grenade.fuse;
            thrown->radius = grenade.radius;
            thrown->damage = grenade.damage;
            thrown->thrower = &p->gameObject();
            thrown->explosionSnd = explosionSnd;
            return object;
        });
        onGrenadeThrown.Invoke(*thrown);
    }
    co_await WaitForSeconds{0.3f};  // the hand comes back to the weapon
    offhandThrowActive = false;
}

bool WeaponSet::Melee() {
    PlayerController* p = Player();
    PhysicsWorld* world = GetEngine().Get<PhysicsWorld>();
    const float now = static_cast<float>(Clock().time);
    if (!p || p->dead || !world || offhandThrowActive || now - lastMeleeTime < meleeInterval) return false;
    // A miss uses up the interval too, and the method returns true for the swing, hit or not.
    lastMeleeTime = now;
    const WeaponBehaviour* weapon = CurrentWeaponBehaviour();
    const ShotResult blow = CastShot(*world, p->ViewPosition(), p->ViewForward(), meleeRange,
                                     weapon ? weapon->shotMask : Masks::kPlayerShots, &p->gameObject());
    if (blow.npc) {
        blow.npc->ApplyDamage(meleeDamage, DamageSource::Player(&p->gameObject(), blow.head));
        hitMarkTime = now;
    }
    return true;
}

void WeaponSet::Update() {
    const InputState* in = input.Get();
    PlayerController* p = Player();
    WeaponBehaviour* weapon = CurrentWeaponBehaviour();
    if (!in || !p || p->dead || !(Clock().deltaTime > 0)) return;
    const float now = static_cast<float>(Clock().time);

    if (in->selectWeaponPress > 0) {
        const std::vector<WeaponBehaviour*> carried = CarriedWeapons();
        if (in->selectWeaponPress <= static_cast<int>(carried.size()))
            SelectWeapon(carried[static_cast<size_t>(in->selectWeaponPress - 1)]->weaponNumber);
    }
    if (in->nextWeaponPress) NextWeapon();
    // Fetched again because a switch may just have changed the held weapon; the reload and the
    // shot below must go to the new one.
    weapon = CurrentWeaponBehaviour();
    // A throw begun here already blocks the blow and the shot of this same frame.
    if (in->grenadePress) ThrowGrenade();
    if (in->meleePress) Melee();
    if (weapon && in->reloadPress) weapon->StartReload();
    autoFireOnTarget = autoFireSetting && weapon && !in->fireHold && in->inputEnabled &&
                       Settings().GetInt(kAutoFireKey, 1) != 0 && SightsOnEnemy();
    if (weapon && (in->fireHold || autoFireOnTarget)) {
        weapon->fireReleaseTime = now;
        // Auto-fire works any weapon at its own fire interval; a held trigger, only automatic ones.
        if (weapon->automatic || in->firePress || autoFireOnTarget) PullTrigger();
    }
}

// Casts a single ray along the view with the held weapon's range and mask; a dead NPC, or none,
// gives false.
bool WeaponSet::SightsOnEnemy() const {
    const WeaponBehaviour* weapon = CurrentWeaponBehaviour();
    const PlayerController* p = Player();
    PhysicsWorld* world = GetEngine().Get<PhysicsWorld>();
    if (!weapon || !p || !world) return false;
    const ShotResult sight = CastShot(*world, p->ViewPosition(), p->ViewForward(), weapon->range,
                                      weapon->shotMask, &p->gameObject());
    const NpcDamage* npc = sight.npc.Get();
    return npc && !npc->dead;
}

}  // namespace velmora
