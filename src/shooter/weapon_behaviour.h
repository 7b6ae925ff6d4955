// One of the player's weapons: its stats, magazine and reload, and its shots as ray casts.
#pragma once

#include <cstdint>
#include <string>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/core/component.h"
#include "platform/core/event.h"
#include "shooter/masks.h"
#include "shooter/shots.h"
#include "shooter/weapon_table.h"

namespace velmora {

// How the player holds the weapon at the moment of a shot; it widens or narrows the spread.
struct Stance {
    bool zoomed = false;
    bool moving = false;
    bool crouched = false;  // crouching or prone
};

// On a child of the weapon set's object. Times are seconds of game time.
class WeaponBehaviour : public Component {
  public:
    int weaponNumber = 0;
    std::string weaponName;
    float damage = 20;
    float fireInterval = 0.1f;
    float range = 100;
    float spread = 1.5f;      // degrees from the hip, standing still
    float zoomSpread = 0.3f;  // degrees through the sights
    float spreadPerShot = 0.3f;
    float maxSpread = 5;
    float spreadRecovery = 6;  // degrees per second the bloom settles at
    float movingSpreadFactor = 1.6f;
    float crouchSpreadFactor = 0.7f;
    int pellets = 1;
    int bulletsPerClip = 30;
    int bulletsLeft = 30;
    int ammo = 120;  // rounds carried besides the magazine
    float reloadTime = 2;
    bool automatic = true;
    bool silentShots = false;
    bool canZoom = true;
    float zoomFov = 50;
    bool zoomForcesFirstPerson = false;
    float recoil = 0.8f, recoilSide = 0.3f;  // degrees
    float readyTime = 0.5f;
    float meleeSwingDelay = 0;
    uint32_t shotMask = Masks::kPlayerShots;
    bool haveWeapon = false;  // the player carries it

    float shootStartTime = -16;   // when the latest shot started
    float fireReleaseTime = -16;  // the latest moment the trigger was held
    bool reloading = false;
    float bloom = 0;  // degrees the spread has grown by from shots in a row
    // What the latest shot met: its first pellet, or the first pellet that struck an NPC.
    ShotResult lastShot;

    Ref<AudioSource> audioSource;
    AudioClipPtr fireSnd, reloadSnd, emptySnd;

    // After each shot, with what its first ray met.
    Event<const ShotResult&> onFired;

    // Takes the stats of a table row; the magazine is filled.
    void Apply(const WeaponStats& stats);
    void Update() override;
    void OnDisable() override;

    // The spread of the next shot, in degrees.
    float CurrentSpread(const Stance& stance) const;
    // Fires one shot (all its pellets) from `origin` along `forward` when a round is chambered,
    // the fire interval has passed and no reload runs; hits on NPCs are dealt as the player's.
    // `shooter` is the player's object (its colliders are never hit). Returns whether it fired.
    bool Fire(Vec3 origin, Vec3 forward, GameObject* shooter, const Stance& stance);
    // Starts a reload when the magazine is not full and rounds are left. Returns whether it did.
    bool StartReload();
    void CancelReload();

  private:
    Routine Reload();
    void Play(const AudioClipPtr& clip);
    RoutineId reload_;
};

}  // namespace velmora
