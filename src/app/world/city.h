// The city's solid pieces as the world view draws them: the ground, the edge walls, buildings
// with roof ledges, and the environment roots' cars, containers and crates, each from the box
// of its prop.
#pragma once

#include <string_view>

#include "app/world/mesh.h"

namespace velmora::app {

// Whether a prop of `kind` is solid city geometry (zones and markers are not).
bool IsSolidProp(std::string_view kind);

// Appends the triangles of a prop of `kind` whose box (`centre`, `size` in the object's own
// space) is placed in the world by `toWorld`.
void BuildProp(MeshBuilder& mesh, std::string_view kind, const Mat4& toWorld, Vec3 centre, Vec3 size,
               Color color);

}  // namespace velmora::app
