// Colliders: the box, sphere and capsule volumes that objects carry for casts and trigger volumes.
#pragma once

#include <memory>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace velmora {

class PhysicsWorld;
struct ColliderBody;
struct PhysicsWorldImpl;

// A collider's volume in world units, once the object's scale is applied.
struct ColliderShape {
    enum class Kind { Box, Sphere, Capsule };
    Kind kind = Kind::Box;
    Vec3 halfExtents{0.5f, 0.5f, 0.5f};  // Box
    float radius = 0.5f;                 // Sphere, Capsule
    float height = 2.0f;                 // Capsule: total height, both caps included; >= 2 x radius
    int axis = 1;                        // Capsule: 0 X, 1 Y, 2 Z
    bool operator==(const ColliderShape&) const = default;
};

// The fields a collider's volume is made from, as they stand (size, radius, height, axis).
struct ShapeFields {
    float values[3] = {0, 0, 0};
    int axis = 0;
};

// Base of the three colliders. A collider takes part in the physics world of its engine while it
// is enabled and its object is active, and follows its object's world placement and scale.
class Collider : public Component {
  public:
    Collider();
    ~Collider() override;

    // A trigger is crossed, never hit: it reports entries through OnTriggerEnter instead.
    bool isTrigger = false;
    // Never moves once placed (ground, buildings): followed at physics steps only, not before every
    // cast, and part of the static geometry the navigation mesh is built from.
    bool isStatic = false;
    // Centre of the volume in the object's local space.
    Vec3 center{0, 0, 0};

    // The volume for an object whose lossy scale is `scale` (the sign of the scale is ignored).
    virtual ColliderShape WorldShape(Vec3 scale) const = 0;
    // What WorldShape is worked out from besides the scale: the same fields and the same scale
    // give the same volume, which physics checks before every cast without working it out.
    virtual ShapeFields Fields() const = 0;
    ColliderShape WorldShape() const { return WorldShape(transform().lossyScale()); }
    Vec3 WorldCenter() const { return transform().TransformPoint(center); }

    // True while the collider is in a physics world (enabled, active, and a world is installed).
    bool IsInWorld() const { return world_ != nullptr; }

    // Makes this collider and `other` pass through each other: no trigger entry between them, and a
    // cast made for one of them (QueryOptions::ignore) goes through the other. Kept across
    // disabling; dropped when either is destroyed.
    void IgnoreCollision(Collider& other, bool ignore = true);
    bool IsIgnoring(const Collider& other) const;

    void OnEnable() override;
    void OnDisable() override;

  private:
    friend class PhysicsWorld;
    friend struct PhysicsWorldImpl;
    std::unique_ptr<ColliderBody> body_;
    PhysicsWorld* world_ = nullptr;
    std::vector<Collider*> ignored_;
};

class BoxCollider final : public Collider {
  public:
    Vec3 size{1, 1, 1};  // edge lengths in the object's local space
    ColliderShape WorldShape(Vec3 scale) const override;
    ShapeFields Fields() const override { return {{size.x, size.y, size.z}, 0}; }
    using Collider::WorldShape;
};

class SphereCollider final : public Collider {
  public:
    float radius = 0.5f;  // scaled by the largest axis of the object's scale
    ColliderShape WorldShape(Vec3 scale) const override;
    ShapeFields Fields() const override { return {{radius, 0, 0}, 0}; }
    using Collider::WorldShape;
};

class CapsuleCollider final : public Collider {
  public:
    float radius = 0.5f;  // scaled by the larger of the two axes across `direction`
    float height = 2.0f;  // total height along `direction`, caps included; below 2 x radius it is a sphere
    int direction = 1;    // the long axis: 0 X, 1 Y, 2 Z
    ColliderShape WorldShape(Vec3 scale) const override;
    ShapeFields Fields() const override { return {{radius, height, 0}, direction}; }
    using Collider::WorldShape;
};

}  // namespace velmora
