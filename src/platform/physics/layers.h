// The game's physics layers by number and name, and the 32-bit masks built from them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace velmora {

// Layer numbers of the project. An object's layer (GameObject::layer) is one of these, 0..31.
// The enemy sight mask holds Default, Environment, Player, Enemy and Obstacles: 1059841.
namespace Layers {
inline constexpr int Default = 0;
inline constexpr int TransparentFX = 1;
inline constexpr int IgnoreRaycast = 2;  // skipped by casts that use the default mask
inline constexpr int Water = 4;
inline constexpr int UI = 5;
inline constexpr int Pickups = 8;       // weapons and items lying about; they block nothing
inline constexpr int Environment = 10;  // ground, buildings, walls
inline constexpr int Player = 11;       // the player's capsule and lean collider
inline constexpr int Weapon = 12;       // the first-person weapon models
inline constexpr int Enemy = 13;        // every NPC's body and hit volumes
inline constexpr int Ragdoll = 14;      // dead bodies
inline constexpr int Obstacles = 20;    // vehicles, barriers and props that stop sight and shots
}  // namespace Layers

class LayerMask {
  public:
    static constexpr uint32_t kNothing = 0;
    static constexpr uint32_t kEverything = 0xFFFFFFFFu;
    // Every layer but "Ignore Raycast": the mask a cast uses when the caller gives none.
    static constexpr uint32_t kDefaultRaycastLayers = ~(1u << Layers::IgnoreRaycast);

    // The layer named `name` ("Default", "Ignore Raycast", "Enemy", ...), or -1 for no such layer.
    static int NameToLayer(std::string_view name);
    // The name of `layer`, or "" for an unnamed or out-of-range layer.
    static std::string_view LayerToName(int layer);
    // The mask with the bit of each named layer set; an unknown name adds nothing and is logged.
    static uint32_t GetMask(std::initializer_list<std::string_view> names);
    template <class... Names>
    static uint32_t GetMask(Names... names) {
        return GetMask({std::string_view(names)...});
    }
    // The bit of `layer` (0 for a layer outside 0..31).
    static constexpr uint32_t Bit(int layer) {
        return layer >= 0 && layer < 32 ? (1u << static_cast<unsigned>(layer)) : 0u;
    }
    static constexpr bool Contains(uint32_t mask, int layer) { return (mask & Bit(layer)) != 0; }
};

}  // namespace velmora
