// The layer masks the framework casts through when a scene gives none of its own.
#pragma once

#include <cstdint>

#include "platform/physics/layers.h"

namespace velmora::Masks {

// What the player's shots can hit: the world and the NPCs, never the player's own colliders,
// dead bodies or pick-ups.
inline constexpr uint32_t kPlayerShots = LayerMask::Bit(Layers::Default) |
                                         LayerMask::Bit(Layers::Environment) | LayerMask::Bit(Layers::Enemy) |
                                         LayerMask::Bit(Layers::Obstacles);
// What stops the player's body. NPCs block it until their brain switches the collisions off.
inline constexpr uint32_t kPlayerBody = kPlayerShots;
// What a blast cannot pass through on its way to a victim.
inline constexpr uint32_t kBlastCover =
    LayerMask::Bit(Layers::Default) | LayerMask::Bit(Layers::Environment) | LayerMask::Bit(Layers::Obstacles);
// What a blast can hurt.
inline constexpr uint32_t kBlastVictims = LayerMask::Bit(Layers::Enemy) | LayerMask::Bit(Layers::Player);

}  // namespace velmora::Masks
