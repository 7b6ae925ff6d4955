// The city's solid pieces as the world view draws them: the ground, the edge walls, buildings
// (each of its own material and window style, shop fronts with awnings at street level, roof
// ledges, the street darkened where it meets the walls), and the environment roots' props: cars
// of several bodies and colours, containers, crates, and the street furniture, each from the box
// of its prop.
#pragma once

#include <string_view>

#include "app/world/mesh.h"

namespace velmora::app {

// Whether a prop of `kind` is solid city geometry (zones and markers are not).
bool IsSolidProp(std::string_view kind);

// Whether the world view has a model of its own for props of `kind` (else a plain box).
bool HasPropModel(std::string_view kind);

// Where a lamp post's light hangs, in world metres.
Vec3 LampLight(const Mat4& toWorld, Vec3 centre, Vec3 size);

// Appends the triangles of a prop of `kind` whose box (`centre`, `size` in the object's own
// space) is placed in the world by `toWorld`. The prop's look (a building's material, a car's
// body and paint) follows from where it stands, so that it is the same every time.
void BuildProp(MeshBuilder& mesh, std::string_view kind, const Mat4& toWorld, Vec3 centre, Vec3 size,
               Color color);

}  // namespace velmora::app
