// Colliders: the box, sphere and capsule volumes that objects carry for casts and trigger volumes.
#pragma once

#include <memory>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/transform.h"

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
    bool operator==(const ShapeFields&) const = default;
};

// Base of the three colliders. A collider takes part in the physics world of its engine while it
// is enabled and its object is active, and follows its object's world placement and scale. Its
// fields are set through setters, and a move of its object is heard from the transform, so that
// physics sends to Bullet only what changed.
class Collider : public Component, private TransformWatcher {
  public:
    Collider();
    ~Collider() override;

    // A trigger is crossed, never hit: it reports entries through OnTriggerEnter instead.
    bool isTrigger() const { return isTrigger_; }
    void SetTrigger(bool trigger) { Set(isTrigger_, trigger); }
    // Never moves once placed (ground, buildings): followed at physics steps only, not before every
    // cast, and part of the static geometry the navigation mesh is built from.
    bool isStatic() const { return isStatic_; }
    void SetStatic(bool isStatic) { Set(isStatic_, isStatic); }
    // Centre of the volume in the object's local space.
    const Vec3& center() const { return center_; }
    void SetCenter(Vec3 center) { Set(center_, center); }

    // The volume for an object whose lossy scale is `scale` (the sign of the scale is ignored).
    virtual ColliderShape WorldShape(Vec3 scale) const = 0;
    // What WorldShape is worked out from besides the scale: the same fields and the same scale
    // give the same volume.
    virtual ShapeFields Fields() const = 0;
    ColliderShape WorldShape() const { return WorldShape(transform().lossyScale()); }
    Vec3 WorldCenter() const { return transform().TransformPoint(center_); }

    // True while the collider is in a physics world (enabled, active, and a world is installed).
    bool IsInWorld() const { return world_ != nullptr; }

    // Makes this collider and `other` pass through each other: no trigger entry between them, and a
    // cast made for one of them (QueryOptions::ignore) goes through the other. Kept across
    // disabling; dropped when either is destroyed.
    void IgnoreCollision(Collider& other, bool ignore = true);
    bool IsIgnoring(const Collider& other) const;

    void OnEnable() override;
    void OnDisable() override;

  protected:
    // Sets a field of the volume; a new value is news for physics. (A NaN never equals itself, so
    // setting one always is.)
    template <class T>
    void Set(T& field, const T& value) {
        if (field == value) return;
        field = value;
        Changed();
    }

  private:
    friend class PhysicsWorld;
    friend struct PhysicsWorldImpl;
    void Changed();
    void WorldPlacementChanged() override { Changed(); }

    bool isTrigger_ = false;
    bool isStatic_ = false;
    Vec3 center_{0, 0, 0};
    std::unique_ptr<ColliderBody> body_;
    PhysicsWorld* world_ = nullptr;
    std::vector<Collider*> ignored_;
};

class BoxCollider final : public Collider {
  public:
    // Edge lengths in the object's local space.
    const Vec3& size() const { return size_; }
    void SetSize(Vec3 size) { Set(size_, size); }
    ColliderShape WorldShape(Vec3 scale) const override;
    ShapeFields Fields() const override { return {{size_.x, size_.y, size_.z}, 0}; }
    using Collider::WorldShape;

  private:
    Vec3 size_{1, 1, 1};
};

class SphereCollider final : public Collider {
  public:
    // Scaled by the largest axis of the object's scale.
    float radius() const { return radius_; }
    void SetRadius(float radius) { Set(radius_, radius); }
    ColliderShape WorldShape(Vec3 scale) const override;
    ShapeFields Fields() const override { return {{radius_, 0, 0}, 0}; }
    using Collider::WorldShape;

  private:
    float radius_ = 0.5f;
};

class CapsuleCollider final : public Collider {
  public:
    // Scaled by the larger of the two axes across `direction`.
    float radius() const { return radius_; }
    void SetRadius(float radius) { Set(radius_, radius); }
    // Total height along `direction`, caps included; below 2 x radius it is a sphere.
    float height() const { return height_; }
    void SetHeight(float height) { Set(height_, height); }
    // The long axis: 0 X, 1 Y, 2 Z.
    int direction() const { return direction_; }
    void SetDirection(int direction) { Set(direction_, direction); }
    ColliderShape WorldShape(Vec3 scale) const override;
    ShapeFields Fields() const override { return {{radius_, height_, 0}, direction_}; }
    using Collider::WorldShape;

  private:
    float radius_ = 0.5f;
    float height_ = 2.0f;
    int direction_ = 1;
};

}  // namespace velmora
