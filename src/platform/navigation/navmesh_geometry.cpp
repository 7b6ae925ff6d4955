// Triangles for the navigation mesh: boxes, round shapes and a scene's static colliders.
#include "navmesh_geometry.h"

#include <array>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/layers.h"

namespace velmora {
namespace {

// Turns boxes, spheres, capsules and a scene's static colliders into one flat triangle list.
// FromStaticColliders picks the colliders and passes each to the matching Add method; these cut
// the shape into faces for AddFace, which settles the winding and hands them to AddTriangle. The
// winding matters throughout, because a face's normal decides whether it counts as walkable.
constexpr int kSegments = 8;  // around a round shape; enough for walking round it

// Projects p onto the line and clamps to the ends: for a = (0,0,0), b = (0,2,0) and p = (1,3,0),
// the ratio 6 / 4 is cut to 1, giving b. A segment of no length, as AddSphere makes, returns a
// rather than dividing by zero.
Vec3 ClosestOnSegment(Vec3 p, Vec3 a, Vec3 b) {
    const Vec3 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    if (len2 < 1e-12f) return a;
    return a + ab * Mathf::Clamp01(glm::dot(p - a, ab) / len2);
}

}  // namespace

void NavMeshGeometry::AddTriangle(Vec3 a, Vec3 b, Vec3 c) {
    // Taken before the vertices go in, so it is the index of the first new one. Triangles share no
    // vertices.
    const int base = VertexCount();
    for (const Vec3& v : {a, b, c}) {
        vertices.push_back(v.x);
        vertices.push_back(v.y);
        vertices.push_back(v.z);
    }
    triangles.insert(triangles.end(), {base, base + 1, base + 2});
}

// Adds the triangle so that its normal points to the side of outward, swapping b and c if needed.
// Only the direction of outward matters, not its length.
void NavMeshGeometry::AddFace(Vec3 a, Vec3 b, Vec3 c, Vec3 outward) {
    const Vec3 n = glm::cross(b - a, c - a);
    // n is twice the area long, so this drops triangles under about 5e-8 square metres, whose
    // normal would mean nothing.
    if (glm::dot(n, n) < 1e-14f) return;  // degenerate
    if (glm::dot(n, outward) < 0)
        AddTriangle(a, c, b);
    else
        AddTriangle(a, b, c);
}

void NavMeshGeometry::AddBox(Vec3 center, Vec3 size, Quat rotation) {
    // A negative size, as from a mirrored scale, gives the same box as a positive one.
    const Vec3 half = glm::abs(size) * 0.5f;
    auto corner = [&](float sx, float sy, float sz) { return center + rotation * (half * Vec3{sx, sy, sz}); };
    // Each face: its outward axis and two axes across it.
    const std::array<Vec3, 3> axes{kRight, kUp, kForward};
    for (int a = 0; a < 3; ++a) {
        for (float side : {-1.0f, 1.0f}) {
            const Vec3 n = axes[a] * side;
            const Vec3 u = axes[(a + 1) % 3];
            const Vec3 v = axes[(a + 2) % 3];
            // Corners in units of the half size: every component is -1 or 1. The same order winds
            // opposite ways on the two sides of an axis, which AddFace corrects from outward.
            const Vec3 p00 = n - u - v, p10 = n + u - v, p11 = n + u + v, p01 = n - u + v;
            const Vec3 c00 = corner(p00.x, p00.y, p00.z), c10 = corner(p10.x, p10.y, p10.z);
            const Vec3 c11 = corner(p11.x, p11.y, p11.z), c01 = corner(p01.x, p01.y, p01.z);
            const Vec3 outward = rotation * n;
            AddFace(c00, c10, c11, outward);
            AddFace(c00, c11, c01, outward);
        }
    }
}

void NavMeshGeometry::AddSphere(Vec3 center, float radius) {
    AddCapsule(center, center, radius);
}

void NavMeshGeometry::AddCapsule(Vec3 point1, Vec3 point2, float radius) {
    radius = std::fabs(radius);
    Vec3 w = point2 - point1;
    const float length = glm::length(w);
    // When the ends coincide there is no direction to normalise, and any axis will do.
    w = length > 1e-6f ? w / length : kUp;
    // The cross product with a nearly parallel vector is close to zero, so an upright capsule uses
    // kRight instead.
    const Vec3 helper = std::fabs(w.y) < 0.9f ? kUp : kRight;
    const Vec3 u = glm::normalize(glm::cross(helper, w));
    const Vec3 v = glm::cross(w, u);
    // Rows from the bottom pole to the top pole; the equator is doubled to make the straight part.
    struct Row {
        Vec3 base;
        float latitude;  // degrees
    };
    // Six rows give five bands. For a sphere the two equator rows coincide, and AddFace drops the
    // empty band between them.
    const std::array<Row, 6> rows{Row{point1, -90}, Row{point1, -45}, Row{point1, 0},
                                  Row{point2, 0},   Row{point2, 45},  Row{point2, 90}};
    auto at = [&](const Row& r, int segment) {
        const float lat = glm::radians(r.latitude);
        // Segments are 45 degrees apart, so segment 3 lies at 135; segment 8 comes back round to
        // the start.
        const float lon = glm::radians(360.0f * static_cast<float>(segment) / kSegments);
        return r.base +
               radius * (std::cos(lat) * (std::cos(lon) * u + std::sin(lon) * v) + std::sin(lat) * w);
    };
    for (size_t r = 0; r + 1 < rows.size(); ++r) {
        for (int s = 0; s < kSegments; ++s) {
            const Vec3 a = at(rows[r], s), b = at(rows[r], s + 1);
            const Vec3 c = at(rows[r + 1], s + 1), d = at(rows[r + 1], s);
            const Vec3 middle = (a + b + c + d) * 0.25f;
            // Points away from the nearest part of the axis, which holds for the caps as well as
            // the straight side.
            const Vec3 outward = middle - ClosestOnSegment(middle, point1, point2);
            AddFace(a, b, c, outward);
            AddFace(a, c, d, outward);
        }
    }
}

void NavMeshGeometry::Append(const NavMeshGeometry& other) {
    // Has to be read before the insert: with 6 vertices already here, the other's index 2 becomes
    // 8. The other geometry must be a different object, since a vector cannot insert its own
    // range.
    const int base = VertexCount();
    vertices.insert(vertices.end(), other.vertices.begin(), other.vertices.end());
    for (int index : other.triangles) triangles.push_back(base + index);
}

NavMeshGeometry NavMeshGeometry::FromStaticColliders(const Engine& engine, uint32_t layerMask) {
    NavMeshGeometry g;
    for (const Collider* c : engine.FindObjectsOfType<Collider>()) {
        if (!c->enabled() || !c->isStatic() || c->isTrigger()) continue;
        if (!LayerMask::Contains(layerMask, c->gameObject().layer)) continue;
        const Transform& t = c->transform();
        // The scale goes into the shape here, so below only rotation and centre remain to be
        // applied.
        const ColliderShape shape = c->WorldShape(t.lossyScale());
        const Vec3 center = c->WorldCenter();
        const Quat rotation = t.rotation();
        // A shape kind without a case here would add no triangles.
        switch (shape.kind) {
            case ColliderShape::Kind::Box:
                // AddBox takes the full size and halves it again.
                g.AddBox(center, shape.halfExtents * 2.0f, rotation);
                break;
            case ColliderShape::Kind::Sphere:
                g.AddSphere(center, shape.radius);
                break;
            case ColliderShape::Kind::Capsule: {
                Vec3 axis{0, 0, 0};
                axis[shape.axis] = 1;
                // The height includes both caps, while AddCapsule wants the cap centres: height 2
                // and radius 0.5 put them 0.5 either side of the centre.
                const Vec3 half = rotation * axis * (shape.height * 0.5f - shape.radius);
                g.AddCapsule(center - half, center + half, shape.radius);
                break;
            }
        }
    }
    return g;
}

}  // namespace velmora
