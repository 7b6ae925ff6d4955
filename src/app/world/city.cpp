// Building the city's pieces.
#include "app/world/city.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace velmora::app {
namespace {

Color Shade(Color c, float f) {
    return {c.r * f, c.g * f, c.b * f, c.a};
}
Color Mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Scales the unit cube to size, moves it to its centre and then into the frame, so centre and size
// are given in the frame's own axes.
void PlacedBox(MeshBuilder& mesh, const Mat4& frame, Vec3 centre, Vec3 size, Color color,
               Surface surface = Surface::Lit) {
    mesh.Box(frame * glm::scale(glm::translate(Mat4(1), centre), size), color, surface);
}

// A frame at the box's centre whose +Z runs along the box's longer side on the ground; `size`
// comes back as width, height, length in that frame.
Mat4 AlongLength(const Mat4& toWorld, Vec3 centre, Vec3& size) {
    // Turning by 90 degrees about the vertical sends the frame's +Z along the old +X. A box of 4.5
    // x 1.4 x 1.8 comes back as 1.8 x 1.4 x 4.5 and fills the same space. Callers must read size
    // only after this call.
    Mat4 frame = toWorld * glm::translate(Mat4(1), centre);
    if (size.x > size.z) {
        frame = frame * glm::rotate(Mat4(1), glm::radians(90.0f), kUp);
        size = {size.z, size.y, size.x};
    }
    return frame;
}

void Building(MeshBuilder& mesh, const Mat4& toWorld, Vec3 centre, Vec3 size, Color color) {
    PlacedBox(mesh, toWorld, centre, size, color, Surface::Facade);
    // The ledge rests on this height, 0.4 m thick and 0.15 m out on each side. The plant room
    // spans 0.2 to 1.8 m above it, so its foot is sunk in the ledge and no gap shows.
    const float top = centre.y + size.y * 0.5f;
    PlacedBox(mesh, toWorld, {centre.x, top + 0.2f, centre.z}, {size.x + 0.3f, 0.4f, size.z + 0.3f},
              Shade(color, 0.72f));
    // A plant room on the roof breaks the skyline of the plain blocks.
    if (size.x > 6 && size.z > 6)
        PlacedBox(mesh, toWorld, {centre.x + size.x * 0.18f, top + 1.0f, centre.z - size.z * 0.15f},
                  {size.x * 0.25f, 1.6f, size.z * 0.22f}, Shade(color, 0.85f));
}

void Car(MeshBuilder& mesh, const Mat4& toWorld, Vec3 centre, Vec3 size, Color color) {
    const Mat4 f = AlongLength(toWorld, centre, size);
    const float w = size.x, h = size.y, l = size.z;
    // In proportion up to a height of 1.5 m, where 0.44 of it reaches the limit of 0.66 m; taller
    // vehicles keep that wheel size.
    const float wheel = std::min(0.66f, h * 0.44f);
    const float bottom = -h * 0.5f;
    const Color tyre{0.05f, 0.05f, 0.055f, 1};
    // Wheels are 0.24 m wide and centred 0.12 m inside the box, so their outer faces end level
    // with its sides.
    for (float x : {-1.0f, 1.0f})
        for (float z : {-1.0f, 1.0f})
            PlacedBox(mesh, f, {x * (w * 0.5f - 0.12f), bottom + wheel * 0.5f, z * l * 0.31f},
                      {0.24f, wheel, wheel}, tyre);
    // The heights stack up to exactly the prop's box. For h = 1.5 the body runs from -0.486 to
    // 0.144 and the cabin takes the remaining 0.606 up to 0.75. The wheel limit keeps that
    // remainder positive at any positive height.
    const float bodyLow = bottom + wheel * 0.4f, bodyHeight = h * 0.42f;
    PlacedBox(mesh, f, {0, bodyLow + bodyHeight * 0.5f, 0}, {w, bodyHeight, l}, color);
    const float cabinHeight = h * 0.5f - (bodyLow + bodyHeight);
    const Color glass = Mix(color, Color{0.16f, 0.2f, 0.25f, 1}, 0.7f);
    PlacedBox(mesh, f, {0, bodyLow + bodyHeight + cabinHeight * 0.5f, -l * 0.04f},
              {w * 0.86f, cabinHeight, l * 0.5f}, glass);
    PlacedBox(mesh, f, {0, h * 0.5f - 0.03f, -l * 0.04f}, {w * 0.8f, 0.06f, l * 0.44f}, color);
    // The lamps straddle the end faces, so 2 cm of each shows. The glowing pair marks +Z as the
    // front; which way that points in the world follows from AlongLength alone.
    for (float x : {-1.0f, 1.0f}) {
        PlacedBox(mesh, f, {x * w * 0.33f, bodyLow + bodyHeight * 0.7f, l * 0.5f}, {w * 0.2f, 0.1f, 0.04f},
                  Color{0.95f, 0.9f, 0.7f, 1}, Surface::Glow);
        PlacedBox(mesh, f, {x * w * 0.35f, bodyLow + bodyHeight * 0.7f, -l * 0.5f}, {w * 0.16f, 0.08f, 0.04f},
                  Color{0.7f, 0.08f, 0.06f, 1});
    }
}

void Container(MeshBuilder& mesh, const Mat4& toWorld, Vec3 centre, Vec3 size, Color color) {
    const Mat4 f = AlongLength(toWorld, centre, size);
    PlacedBox(mesh, f, {0, 0, 0}, size, color);
    // About one rib per 0.6 m of length: 6.1 m gives 10. The lower limit keeps short boxes ribbed,
    // the upper one bounds the triangles of long ones.
    const int ribs = std::clamp(static_cast<int>(size.z / 0.6f), 2, 24);
    const Color rib = Shade(color, 0.78f);
    for (int i = 0; i < ribs; ++i) {
        // Each rib stands in the middle of its equal share of the length, so none falls on a
        // corner: 10 ribs over 6 m run from -2.7 to 2.7.
        const float z = -size.z * 0.5f + size.z * (static_cast<float>(i) + 0.5f) / static_cast<float>(ribs);
        for (float x : {-1.0f, 1.0f})
            PlacedBox(mesh, f, {x * (size.x * 0.5f + 0.025f), 0, z}, {0.05f, size.y * 0.94f, 0.12f}, rib);
    }
    // Its back touches the end face and its front stands 4 cm out, so the two visible surfaces do
    // not share a plane. It reaches that far beyond the prop's box, as the ribs reach 5 cm beyond
    // the sides.
    PlacedBox(mesh, f, {0, 0, size.z * 0.5f + 0.02f}, {size.x * 0.96f, size.y * 0.96f, 0.04f},
              Shade(color, 0.88f));
}

void Crate(MeshBuilder& mesh, const Mat4& toWorld, Vec3 centre, Vec3 size, Color color) {
    const Mat4 f = toWorld * glm::translate(Mat4(1), centre);
    // The core is shrunk a little so that the edge beams stand out from it: on a 1 m crate it ends
    // at 0.49 and the beams at 0.5.
    PlacedBox(mesh, f, {0, 0, 0}, size * 0.98f, color);
    const float e = 0.09f * std::min({size.x, size.y, size.z});
    const Color edge = Shade(color, 0.62f);
    const Vec3 half = size * 0.5f;
    // The two signs pick one of four parallel edges, and each pass lays one beam along X, Y and Z,
    // which makes all twelve. Insetting by half a beam keeps them within the box.
    for (float a : {-1.0f, 1.0f}) {
        for (float b : {-1.0f, 1.0f}) {
            PlacedBox(mesh, f, {0, a * (half.y - e * 0.5f), b * (half.z - e * 0.5f)}, {size.x, e, e}, edge);
            PlacedBox(mesh, f, {a * (half.x - e * 0.5f), 0, b * (half.z - e * 0.5f)}, {e, size.y, e}, edge);
            PlacedBox(mesh, f, {a * (half.x - e * 0.5f), b * (half.y - e * 0.5f), 0}, {e, e, size.z}, edge);
        }
    }
}

}  // namespace

// Kinds are solid unless named here, so an unknown one counts as geometry and BuildProp gives it a
// plain box. A new kind that should not be drawn has to be added to this test.
bool IsSolidProp(std::string_view kind) {
    return kind != "zone" && kind != "marker";
}

void BuildProp(MeshBuilder& mesh, std::string_view kind, const Mat4& toWorld, Vec3 centre, Vec3 size,
               Color color) {
    // Props are made opaque whatever alpha they carry. The kind is not checked against IsSolidProp
    // here, so a zone passed in would be built as a box; callers do that filtering.
    color.a = 1;
    if (kind == "building")
        Building(mesh, toWorld, centre, size, color);
    else if (kind == "car")
        Car(mesh, toWorld, centre, size, color);
    else if (kind == "container")
        Container(mesh, toWorld, centre, size, color);
    else if (kind == "crate")
        Crate(mesh, toWorld, centre, size, color);
    else if (kind == "ground")
        PlacedBox(mesh, toWorld, centre, size, color, Surface::Ground);
    else
        PlacedBox(mesh, toWorld, centre, size, color);
}

}  // namespace velmora::app
