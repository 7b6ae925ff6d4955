// The table of layer names.
#include "layers.h"

#include <array>
#include <string>

#include "platform/core/log.h"

namespace velmora {
namespace {

// Translates between layer numbers and names by scanning one constant table, matching names
// exactly, case included, and builds masks from names through the same scan.
struct NamedLayer {
    int layer;
    std::string_view name;
};

constexpr std::array kNamedLayers{
    NamedLayer{Layers::Default, "Default"},
    NamedLayer{Layers::TransparentFX, "TransparentFX"},
    NamedLayer{Layers::IgnoreRaycast, "Ignore Raycast"},
    NamedLayer{Layers::Water, "Water"},
    NamedLayer{Layers::UI, "UI"},
    NamedLayer{Layers::Pickups, "Pickups"},
    NamedLayer{Layers::Environment, "Environment"},
    NamedLayer{Layers::Player, "Player"},
    NamedLayer{Layers::Weapon, "Weapon"},
    NamedLayer{Layers::Enemy, "Enemy"},
    NamedLayer{Layers::Ragdoll, "Ragdoll"},
    NamedLayer{Layers::Obstacles, "Obstacles"},
};

}  // namespace

int LayerMask::NameToLayer(std::string_view name) {
    for (const NamedLayer& l : kNamedLayers)
        if (l.name == name) return l.layer;
    // No table entry is negative, so GetMask can tell a failed lookup by its sign, layer 0 being a
    // valid result.
    return -1;
}

std::string_view LayerMask::LayerToName(int layer) {
    for (const NamedLayer& l : kNamedLayers)
        if (l.layer == layer) return l.name;
    // Gaps in the numbering, such as 3, end here too.
    return {};
}

uint32_t LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    // "Default" and "Enemy" give 1 | 8192 = 8193; a repeated name changes nothing, and an empty
    // list leaves 0.
    uint32_t mask = 0;
    for (std::string_view name : names) {
        const int layer = NameToLayer(name);
        if (layer < 0)
            Debug::LogWarning("LayerMask: no layer is named '" + std::string(name) +
                              "'; it adds nothing to the mask");
        else
            mask |= Bit(layer);
    }
    return mask;
}

}  // namespace velmora
