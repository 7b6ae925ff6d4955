// The weapon models: each weapon as a handful of parts in its own materials.
#include "app/render/weapon_models.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace velmora::app {
namespace {

// Builds each weapon as a single triangle list, with the colour stored in every vertex.
// BuildWeaponModel picks a weapon function by name, that function adds boxes, bars and balls to a
// Builder, and Finish measures the result and hands it over. Parts may overlap and are never
// merged, so faces buried inside another part stay in the mesh. Triangles run counter-clockwise
// seen from outside the part. Parts can be added in any order, but Finish has to come last.
const Vec3 kSteel{0.17f, 0.18f, 0.2f};
const Vec3 kSteelLight{0.3f, 0.31f, 0.34f};
const Vec3 kPolymer{0.11f, 0.11f, 0.12f};
const Vec3 kWood{0.47f, 0.28f, 0.14f};
const Vec3 kOlive{0.3f, 0.34f, 0.23f};
const Vec3 kBrass{0.85f, 0.66f, 0.25f};

class Builder {
  public:
    // Takes the normal from the corners after the transform, so an unevenly scaled box needs no
    // separate normal matrix. All three vertices share it, which makes the face flat.
    void Triangle(const Mat4& m, Vec3 a, Vec3 b, Vec3 c, Vec3 color) {
        const Vec3 pa = Vec3(m * glm::vec4(a, 1)), pb = Vec3(m * glm::vec4(b, 1)),
                   pc = Vec3(m * glm::vec4(c, 1));
        Vec3 n = glm::cross(pb - pa, pc - pa);
        // A triangle without area has a zero cross product, and normalising that would give NaN.
        n = glm::length(n) > 0 ? glm::normalize(n) : Vec3{0, 1, 0};
        for (const Vec3& p : {pa, pb, pc}) mesh.vertices.push_back({p, n, color});
    }
    // The corners must go round the edge in order, since the quad is split along a-c.
    void Quad(const Mat4& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 color) {
        Triangle(m, a, b, c, color);
        Triangle(m, a, c, d, color);
    }

    // A box of `size` centred at `at`, turned `tilt` degrees about Z (the side view's plane).
    void Box(Vec3 at, Vec3 size, Vec3 color, float tilt = 0) {
        // Works right to left: scale the unit cube, turn it about its centre, then move it.
        // Scaling after the turn would skew tilted boxes. A positive tilt swings the foot towards
        // +X: a box 0.95 high at 12 degrees has its foot shifted by 0.475 * sin(12°), about 0.1.
        const Mat4 m =
            glm::scale(glm::rotate(glm::translate(Mat4(1), at), glm::radians(tilt), Vec3{0, 0, 1}), size);
        const float h = 0.5f;
        // Corners 0-3 are the -z face and 4-7 the same corners at +z. The quads below list them so
        // that Triangle's cross product points outwards; a changed order would flip the normal.
        const Vec3 p[8] = {{-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h},
                           {-h, -h, h},  {h, -h, h},  {h, h, h},  {-h, h, h}};
        Quad(m, p[4], p[5], p[6], p[7], color);  // +z
        Quad(m, p[1], p[0], p[3], p[2], color);  // -z
        Quad(m, p[5], p[1], p[2], p[6], color);  // +x
        Quad(m, p[0], p[4], p[7], p[3], color);  // -x
        Quad(m, p[7], p[6], p[2], p[3], color);  // +y
        Quad(m, p[0], p[1], p[5], p[4], color);  // -y
    }

    // A round bar along X from x0 to x1, its axis at height y (and depth z).
    void Cylinder(float x0, float x1, float y, float radius, Vec3 color, float z = 0, int sides = 14) {
        CylinderAlong(Vec3{x0, y, z}, Vec3{x1, y, z}, radius, color, sides);
    }

    // Sweeps `sides` flat strips around the axis and closes both ends. Each step adds 12 vertices,
    // 6 for the strip and 3 for each cap, so 14 sides make 168. Equal end points add nothing, as
    // they give no direction.
    void CylinderAlong(Vec3 from, Vec3 to, float radius, Vec3 color, int sides = 14) {
        const Vec3 axis = to - from;
        const float length = glm::length(axis);
        if (length <= 0) return;
        const Vec3 dir = axis / length;
        // The helper must not be nearly parallel to the axis, or the cross product below shrinks
        // towards zero. X takes over once the axis is close to vertical.
        const Vec3 helper = std::fabs(dir.y) < 0.9f ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
        // u, v and dir form a right-handed set, so growing angles run counter-clockwise about dir;
        // the winding of strips and caps relies on that.
        const Vec3 u = glm::normalize(glm::cross(dir, helper)), v = glm::cross(dir, u);
        for (int s = 0; s < sides; ++s) {
            const float a0 = 2 * glm::pi<float>() * static_cast<float>(s) / static_cast<float>(sides);
            const float a1 = 2 * glm::pi<float>() * static_cast<float>(s + 1) / static_cast<float>(sides);
            const Vec3 r0 = (u * std::cos(a0) + v * std::sin(a0)), r1 = (u * std::cos(a1) + v * std::sin(a1));
            const Vec3 b0 = from + r0 * radius, b1 = from + r1 * radius, t0 = to + r0 * radius,
                       t1 = to + r1 * radius;
            // Smooth sides: each corner takes its own radial normal.
            mesh.vertices.push_back({b0, r0, color});
            mesh.vertices.push_back({b1, r1, color});
            mesh.vertices.push_back({t1, r1, color});
            mesh.vertices.push_back({b0, r0, color});
            mesh.vertices.push_back({t1, r1, color});
            mesh.vertices.push_back({t0, r0, color});
            for (const Vec3* cap : {&from, &to}) {
                const Vec3 n = cap == &from ? -dir : dir;
                mesh.vertices.push_back({*cap, n, color});
                // The two caps face opposite ways, so the `from` cap swaps its rim points to keep
                // its front outwards.
                mesh.vertices.push_back({*cap + (cap == &from ? r1 : r0) * radius, n, color});
                mesh.vertices.push_back({*cap + (cap == &from ? r0 : r1) * radius, n, color});
            }
        }
    }

    // Rings run from the +Y pole (ring 0) down to the -Y pole, sides around Y. On a unit sphere a
    // point is also its own normal, so point() serves for both.
    void Sphere(Vec3 at, float radius, Vec3 color, int rings = 10, int sides = 16) {
        auto point = [&](int ring, int side) {
            const float t = glm::pi<float>() * static_cast<float>(ring) / static_cast<float>(rings);
            const float a = 2 * glm::pi<float>() * static_cast<float>(side) / static_cast<float>(sides);
            return Vec3{std::sin(t) * std::cos(a), std::cos(t), std::sin(t) * std::sin(a)};
        };
        for (int r = 0; r < rings; ++r) {
            for (int s = 0; s < sides; ++s) {
                const Vec3 n00 = point(r, s), n01 = point(r, s + 1), n10 = point(r + 1, s),
                           n11 = point(r + 1, s + 1);
                // Two triangles a cell. At each pole one of them collapses to no area, which is
                // harmless because the normals do not come from the face.
                for (const Vec3& n : {n00, n11, n10, n00, n01, n11})
                    mesh.vertices.push_back({at + n * radius, n, color});
            }
        }
    }

    // Centres on the middle of the bounding box, then takes the farthest vertex as the radius, so
    // the sphere holds the whole model. Call it once, after adding parts: the bounds start
    // inverted and the mesh is moved out.
    ModelMesh Finish() {
        Vec3 lo{INFINITY}, hi{-INFINITY};
        for (const auto& v : mesh.vertices) {
            lo = glm::min(lo, v.position);
            hi = glm::max(hi, v.position);
        }
        mesh.centre = (lo + hi) * 0.5f;
        float r = 0;
        for (const auto& v : mesh.vertices) r = std::max(r, glm::length(v.position - mesh.centre));
        mesh.radius = r > 0 ? r : 1;
        // `mesh` is a member, so without the move the vertices would be copied.
        return std::move(mesh);
    }

    ModelMesh mesh;
};

// Places the guard's lower bar, its front upright and the trigger relative to `x`; their height is
// fixed, so only the position along the barrel varies.
void TriggerGuard(Builder& b, float x) {
    b.Box({x, -0.42f, 0}, {0.55f, 0.06f, 0.1f}, kSteel);
    b.Box({x + 0.25f, -0.3f, 0}, {0.06f, 0.25f, 0.1f}, kSteel);
    b.Box({x - 0.02f, -0.3f, 0}, {0.05f, 0.18f, 0.05f}, kSteelLight);
}

void Mp5(Builder& b) {
    b.Box({0, 0, 0}, {3.0f, 0.55f, 0.36f}, kSteel);
    b.Box({0.1f, 0.33f, 0}, {2.2f, 0.1f, 0.2f}, kSteelLight);
    b.Box({1.9f, -0.04f, 0}, {1.0f, 0.52f, 0.44f}, kPolymer);
    b.Cylinder(2.3f, 3.3f, 0.06f, 0.09f, kSteelLight);
    b.Box({2.25f, 0.42f, 0}, {0.12f, 0.3f, 0.12f}, kSteel);
    b.Box({-0.9f, 0.42f, 0}, {0.28f, 0.26f, 0.26f}, kSteel);
    b.Box({0.85f, -0.72f, 0}, {0.34f, 0.95f, 0.22f}, kPolymer, 12);
    b.Box({1.05f, -1.15f, 0}, {0.34f, 0.4f, 0.22f}, kPolymer, 24);
    b.Box({-0.6f, -0.62f, 0}, {0.4f, 0.85f, 0.3f}, kPolymer, -15);
    TriggerGuard(b, -0.15f);
    // Two thin rods, one on each side, run from the receiver's back end at -1.5 into the butt
    // plate, which spans -2.93 to -2.77.
    b.Cylinder(-2.8f, -1.5f, 0.12f, 0.05f, kSteelLight, 0.13f, 8);
    b.Cylinder(-2.8f, -1.5f, 0.12f, 0.05f, kSteelLight, -0.13f, 8);
    b.Box({-2.85f, -0.12f, 0}, {0.16f, 0.85f, 0.36f}, kPolymer);
}

void Shotgun(Builder& b) {
    b.Box({0, 0.05f, 0}, {1.8f, 0.56f, 0.38f}, kSteel);
    b.Cylinder(0.9f, 5.2f, 0.2f, 0.13f, kSteelLight);
    b.Cylinder(0.9f, 4.2f, -0.1f, 0.12f, kSteel);
    b.Cylinder(1.8f, 3.0f, -0.08f, 0.21f, kWood);
    // The bead's underside is at 0.32 and the barrel's top at 0.33, so it sinks in slightly and
    // leaves no gap.
    b.Box({5.12f, 0.36f, 0}, {0.06f, 0.08f, 0.06f}, kBrass);
    b.Box({-1.95f, -0.26f, 0}, {2.3f, 0.52f, 0.34f}, kWood, -8);
    b.Box({-3.05f, -0.44f, 0}, {0.14f, 0.86f, 0.36f}, kPolymer, -8);
    b.Box({-0.85f, -0.3f, 0}, {0.6f, 0.7f, 0.32f}, kWood, -25);
    TriggerGuard(b, 0.1f);
}

void Sniper(Builder& b) {
    b.Box({-0.5f, -0.15f, 0}, {4.0f, 0.45f, 0.36f}, kOlive);
    b.Box({-2.9f, -0.38f, 0}, {1.1f, 0.95f, 0.34f}, kOlive);
    b.Box({-3.5f, -0.38f, 0}, {0.12f, 0.95f, 0.36f}, kPolymer);
    b.Box({0.3f, 0.15f, 0}, {1.6f, 0.35f, 0.3f}, kSteel);
    b.Cylinder(1.0f, 5.8f, 0.12f, 0.09f, kSteel);
    b.Cylinder(5.6f, 6.05f, 0.12f, 0.13f, kSteelLight);
    b.Cylinder(-0.6f, 1.2f, 0.68f, 0.13f, kPolymer);
    b.Cylinder(1.1f, 1.7f, 0.68f, 0.21f, kPolymer);
    // The lens ends at 1.72, just past the housing's end at 1.7; flush or shorter, it would not
    // show clearly.
    b.Cylinder(1.68f, 1.72f, 0.68f, 0.17f, Vec3{0.25f, 0.45f, 0.7f});
    b.Cylinder(-1.0f, -0.45f, 0.68f, 0.18f, kPolymer);
    b.Box({-0.2f, 0.42f, 0}, {0.2f, 0.22f, 0.22f}, kSteel);
    b.Box({0.8f, 0.42f, 0}, {0.2f, 0.22f, 0.22f}, kSteel);
    // The bolt handle sticks out sideways, mostly along Z, so Cylinder cannot make it. The knob's
    // centre lies 0.03 past its end, which buries the joint.
    b.CylinderAlong({-0.3f, 0.18f, 0.15f}, {-0.3f, 0.1f, 0.55f}, 0.04f, kSteelLight, 8);
    b.Sphere({-0.3f, 0.1f, 0.58f}, 0.08f, kSteelLight, 6, 8);
    b.Box({0.45f, -0.5f, 0}, {0.5f, 0.35f, 0.24f}, kPolymer);
    TriggerGuard(b, -0.35f);
}

void M4(Builder& b) {
    b.Box({0, -0.05f, 0}, {1.6f, 0.45f, 0.34f}, kPolymer);
    b.Box({0.1f, 0.3f, 0}, {1.9f, 0.3f, 0.34f}, kSteel);
    b.Box({0.1f, 0.5f, 0}, {1.9f, 0.1f, 0.2f}, kSteelLight);
    b.Box({2.5f, 0.56f, 0}, {0.12f, 0.46f, 0.1f}, kSteel);
    // The depth 0 is written out only to reach the `sides` argument after it.
    b.Cylinder(1.05f, 2.6f, 0.28f, 0.22f, kSteelLight, 0, 10);
    b.Cylinder(2.6f, 3.9f, 0.28f, 0.07f, kSteel);
    b.Cylinder(3.8f, 4.15f, 0.28f, 0.1f, kSteel, 0, 8);
    b.Box({0.55f, -0.8f, 0}, {0.38f, 1.0f, 0.22f}, kPolymer, 10);
    b.Box({-0.45f, -0.62f, 0}, {0.35f, 0.8f, 0.28f}, kPolymer, -18);
    TriggerGuard(b, 0.05f);
    b.Cylinder(-2.0f, -0.8f, 0.2f, 0.12f, kSteel);
    b.Box({-2.15f, 0.0f, 0}, {1.1f, 0.62f, 0.3f}, kPolymer);
}

void M1911(Builder& b) {
    b.Box({0.3f, 0.25f, 0}, {2.0f, 0.4f, 0.3f}, kSteelLight);
    b.Box({0.3f, 0.0f, 0}, {1.7f, 0.22f, 0.28f}, kSteel);
    // The slide ends at 1.3, so 0.08 of the muzzle shows.
    b.Cylinder(1.3f, 1.38f, 0.22f, 0.1f, kSteel);
    b.Box({-0.45f, -0.55f, 0}, {0.52f, 1.1f, 0.32f}, kWood, -12);
    TriggerGuard(b, 0.15f);
}

void Grenade(Builder& b) {
    b.Sphere({0, 0, 0}, 0.9f, kOlive);
    b.Cylinder(-0.2f, 0.2f, 0.95f, 0.25f, kSteel);
    // Tilted down towards +X to follow the ball: its far end is about 0.89 from the centre,
    // against a radius of 0.9.
    b.Box({0.35f, 0.75f, 0}, {0.8f, 0.12f, 0.2f}, kSteelLight, -30);
    b.CylinderAlong({-0.2f, 1.1f, 0.0f}, {-0.5f, 1.1f, 0.0f}, 0.16f, kBrass, 8);
}

}  // namespace

// Names match exactly, case included, so "mp5" falls through to the last branch just as "M4" or an
// empty name does.
ModelMesh BuildWeaponModel(std::string_view name) {
    Builder b;
    if (name == "MP5")
        Mp5(b);
    else if (name == "SHOTGUN")
        Shotgun(b);
    else if (name == "SNIPER")
        Sniper(b);
    else if (name == "M1911")
        M1911(b);
    else if (name == "GRENADE")
        Grenade(b);
    else
        M4(b);
    return b.Finish();
}

}  // namespace velmora::app
