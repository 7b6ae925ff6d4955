// Low-poly weapon models built from boxes, cylinders and spheres, for the shop's turning display.
#pragma once

#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace velmora::app {

struct ModelVertex {
    Vec3 position;
    Vec3 normal;
    Vec3 color;
};

struct ModelMesh {
    std::vector<ModelVertex> vertices;  // three a triangle
    Vec3 centre{0, 0, 0};               // of the bounding sphere
    float radius = 1;
};

// The model of a weapon by its shop name ("MP5", "SHOTGUN", "SNIPER", "M4", "M1911", "GRENADE");
// any other name gets a plain rifle. The barrel points along +X, up is +Y.
ModelMesh BuildWeaponModel(std::string_view name);

}  // namespace velmora::app
