// Shots as ray casts: what one ray meets first, and the spread that scatters a shot.
#pragma once

#include <cstdint>

#include "platform/core/math.h"
#include "platform/core/random.h"
#include "platform/physics/raycast_hit.h"

namespace velmora {

class NpcDamage;
class PhysicsWorld;
class PlayerController;

struct ShotResult {
    bool hit = false;  // the ray met a collider on its mask
    RaycastHit rayHit;
    Ref<NpcDamage> npc;            // the NPC the collider belongs to
    Ref<PlayerController> player;  // the player the collider belongs to
    bool head = false;             // the collider is the NPC's head
};

// Casts one ray `range` metres long and reports the nearest collider on `mask` that is not part of
// `shooter`'s own object tree (a gun does not shoot its bearer). Triggers are passed through.
ShotResult CastShot(PhysicsWorld& world, Vec3 origin, Vec3 direction, float range, uint32_t mask,
                    const GameObject* shooter);

// `direction` (unit length) turned by a random angle of at most `spreadDegrees` about it, evenly
// over the cone's disc, so that the spread reads as a circle around the crosshair.
Vec3 SpreadDirection(Vec3 direction, float spreadDegrees, Random& rng);

}  // namespace velmora
