// The triangles a navigation mesh is built from: the static geometry of a scene.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/math.h"

namespace velmora {

class Engine;

struct NavMeshGeometry {
    std::vector<float> vertices;  // x, y, z per vertex, world metres
    std::vector<int> triangles;   // three vertex indices per triangle

    int VertexCount() const { return static_cast<int>(vertices.size() / 3); }
    int TriangleCount() const { return static_cast<int>(triangles.size() / 3); }
    bool Empty() const { return triangles.empty(); }

    // Walkable faces are those whose normal, (b - a) x (c - a), points up.
    void AddTriangle(Vec3 a, Vec3 b, Vec3 c);
    // A box of `size` centred at `center`, turned by `rotation`.
    void AddBox(Vec3 center, Vec3 size, Quat rotation = Quat{1, 0, 0, 0});
    // A sphere, as a low polyhedron around it.
    void AddSphere(Vec3 center, float radius);
    // A capsule between the centres of its caps, as a low polyhedron around it.
    void AddCapsule(Vec3 point1, Vec3 point2, float radius);
    void Append(const NavMeshGeometry& other);

    // The static colliders (Collider::isStatic, not triggers, enabled, on active objects) of the
    // loaded scenes whose layer is in `layerMask`, from their objects' placement. Works while a scene
    // is still being built, before the colliders have joined the physics world.
    static NavMeshGeometry FromStaticColliders(const Engine& engine, uint32_t layerMask = 0xFFFFFFFFu);

  private:
    void AddFace(Vec3 a, Vec3 b, Vec3 c, Vec3 outward);
};

}  // namespace velmora
