// Shots, spread, magazine and reload of one weapon.
#include "shooter/weapon_behaviour.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/physics/physics_world.h"
#include "shooter/npc_damage.h"

namespace velmora {
namespace {

// Fire intervals are compared with the engine's waiting tolerance, so that an interval of six
// frames is six frames despite float sums.
constexpr float kTimeEpsilon = 1e-4f;

}  // namespace

// Runs one weapon from its table stats: firing, spread, ammunition and reload. Fire checks the
// state and interval, spends a round, sends each pellet through CastShot and deals damage, then
// adds to the bloom, which Update lets fade. An empty magazine leads into StartReload, whose
// coroutine moves rounds from the reserve after a wait. The reloading flag ties these together:
// while it is set, neither a shot nor a second reload starts.
void WeaponBehaviour::Apply(const WeaponStats& s) {
    weaponNumber = s.number;
    weaponName = s.name;
    damage = s.damage;
    fireInterval = s.fireInterval;
    range = s.range;
    spread = s.spread;
    zoomSpread = s.zoomSpread;
    spreadPerShot = s.spreadPerShot;
    maxSpread = s.maxSpread;
    pellets = s.pellets;
    bulletsPerClip = s.magazine;
    bulletsLeft = s.magazine;
    ammo = s.reserve;
    reloadTime = s.reloadTime;
    automatic = s.automatic;
    silentShots = s.silent;
    canZoom = s.canZoom;
    zoomFov = s.zoomFov;
    zoomForcesFirstPerson = s.zoomForcesFirstPerson;
    recoil = s.recoil;
    recoilSide = s.recoilSide;
    readyTime = s.readyTime;
    meleeSwingDelay = s.meleeSwingDelay;
}

void WeaponBehaviour::Update() {
    bloom = Mathf::MoveTowards(bloom, 0, spreadRecovery * Clock().deltaTime);
}

void WeaponBehaviour::OnDisable() {
    // Left set, the flag would block Fire and StartReload once the weapon is enabled again.
    reloading = false;
}

float WeaponBehaviour::CurrentSpread(const Stance& stance) const {
    float s = (stance.zoomed ? zoomSpread : spread) + bloom;
    if (stance.moving) s *= movingSpreadFactor;
    if (stance.crouched) s *= crouchSpreadFactor;
    // The cap comes after the bloom and the stance factors. With the default zoomSpread 0.3 and
    // maxSpread 5, aiming is capped at max(0.3, 2.5) = 2.5 degrees.
    return std::min(s, stance.zoomed ? std::max(zoomSpread, maxSpread * 0.5f) : maxSpread);
}

bool WeaponBehaviour::Fire(Vec3 origin, Vec3 forward, GameObject* shooter, const Stance& stance) {
    const float now = static_cast<float>(Clock().time);
    if (reloading || now - shootStartTime + kTimeEpsilon < fireInterval) return false;
    if (bulletsLeft <= 0) {
        Play(emptySnd);
        StartReload();
        return false;
    }
    PhysicsWorld* world = GetEngine().Get<PhysicsWorld>();
    shootStartTime = now;
    --bulletsLeft;
    // Taken once, before this shot's bloom is added, so all pellets share one cone and the growth
    // counts from the next shot.
    const float cone = CurrentSpread(stance);
    ShotResult first;
    for (int p = 0; p < pellets; ++p) {
        const Vec3 direction = SpreadDirection(glm::normalize(forward), cone, Rng());
        const ShotResult shot =
            world ? CastShot(*world, origin, direction, range, shotMask, shooter) : ShotResult{};
        if (shot.npc) shot.npc->ApplyDamage(damage, DamageSource::Player(shooter, shot.head));
        // Pellet 0 is the default; a later one replaces it only while no NPC is recorded. Pellets
        // meeting a wall, NPC A, then NPC B report A.
        if (p == 0 || (!first.npc && shot.npc)) first = shot;
    }
    bloom = std::min(maxSpread, bloom + spreadPerShot);
    lastShot = first;
    Play(fireSnd);
    onFired.Invoke(first);
    if (bulletsLeft == 0) StartReload();
    return true;
}

bool WeaponBehaviour::StartReload() {
    if (reloading || bulletsLeft >= bulletsPerClip || ammo <= 0 || !gameObject().activeInHierarchy())
        return false;
    reloading = true;  // from the press on, not from the routine's first step
    reload_ = StartCoroutine(Reload());
    return true;
}

void WeaponBehaviour::CancelReload() {
    // Rounds move only after the wait, so a reload stopped during it changes no counts.
    if (reload_) StopCoroutine(reload_);
    reload_ = {};
    reloading = false;
}

Routine WeaponBehaviour::Reload() {
    reloading = true;
    Play(reloadSnd);
    co_await WaitForSeconds{reloadTime};
    // With 12 of 30 loaded and 10 in reserve, min(18, 10) = 10 rounds move, leaving 22 loaded and
    // none in reserve.
    const int taken = std::min(bulletsPerClip - bulletsLeft, ammo);
    bulletsLeft += taken;
    ammo -= taken;
    reloading = false;
    reload_ = {};
}

void WeaponBehaviour::Play(const AudioClipPtr& clip) {
    if (AudioSource* source = audioSource.Get(); source && clip) source->PlayOneShot(clip);
}

}  // namespace velmora
