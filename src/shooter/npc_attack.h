// An NPC's weapon: one shot or blow at lastVisibleTargetPosition from the NPC's eyes, through the
// layers of its searchMask, with a fire interval, a magazine and a reload.
#pragma once

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/core/component.h"
#include "platform/core/event.h"
#include "shooter/shots.h"

namespace velmora {

class NpcAttack : public Component {
  public:
    float damage = 10;
    float fireRate = 0.5f;    // least seconds of game time between two shots
    float range = 100;        // metres; a zombie's blow reaches about 2.5
    float inaccuracy = 2;     // degrees of spread around the aim
    int bulletsPerClip = 30;  // 0: never reloads (a blow)
    int bulletsLeft = 30;
    float reloadTime = 2;  // seconds of game time
    bool reloading = false;
    float lastFireTime = -16;  // seconds of game time of the latest shot
    Ref<AudioSource> fireFx;   // plays fireSnd at each shot, when both are set
    AudioClipPtr fireSnd;

    // After each shot that was made (not after a declined one), with what it met.
    Event<const ShotResult&> onFired;

    // Performs one shot at the brain's lastVisibleTargetPosition. Declines while reloading, while
    // the previous shot is within fireRate, or without a target.
    void Fire();

  private:
    Routine Reload();
};

}  // namespace velmora
