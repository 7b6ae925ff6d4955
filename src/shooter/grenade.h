// A thrown grenade: it flies, bounces off the world and explodes when its fuse burns down,
// hurting everything within its radius that is not behind cover.
#pragma once

#include <cstdint>

#include "platform/audio/audio_clip.h"
#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/math.h"
#include "shooter/masks.h"

namespace velmora {

class Grenade : public Component {
  public:
    Vec3 velocity{0, 0, 0};         // m/s
    float fuseTime = 3;             // seconds of game time from the throw
    float radius = 6;               // metres
    float damage = 180;             // at the centre, falling to 0 at the radius
    float selfDamageFactor = 0.5f;  // the thrower's share of the damage
    float bounciness = 0.35f;
    float gravity = 9.81f;
    float size = 0.07f;  // metres: the radius it bounces with
    uint32_t collisionMask = Masks::kBlastCover | LayerMask::Bit(Layers::Enemy);
    Ref<GameObject> thrower;    // the player who threw it: its blast counts as the player's
    AudioClipPtr explosionSnd;  // heard where it exploded, after the grenade is gone
    float thrownTime = 0;
    bool resting = false;  // it lies still on the ground
    bool exploded = false;

    // When it explodes, before its object is removed.
    Event<> onExploded;

    void Start() override;
    void FixedUpdate() override;
    // Hurts everything in the radius now and removes the grenade.
    void Explode();
};

}  // namespace velmora
