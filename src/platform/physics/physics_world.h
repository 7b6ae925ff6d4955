// The physics world of an engine: colliders in Bullet, casts against them and trigger entries.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/engine.h"
#include "raycast_hit.h"

class btCollisionWorld;

namespace velmora {

struct PhysicsWorldImpl;

// Reached as engine.Get<PhysicsWorld>() (Install provides it); colliders join it when enabled, so it
// is installed before scenes are built. Must not outlive its engine.
//
// Colliders follow their objects: what changed of any collider is sent before each fixed step,
// what changed of a moving (non-static) one also before each cast. Each fixed step, after the colliders are
// placed, every new overlap of a trigger with a non-trigger collider calls OnTriggerEnter on the enabled
// components of both objects (the trigger's first, each told of the other collider), once per entry: leaving
// and coming back is a new entry. Two static colliders never enter each other, nor do two triggers.
class PhysicsWorld final : public EngineSystem {
  public:
    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Makes a world, provides it to the engine as a service and adds it to the frame.
    static std::shared_ptr<PhysicsWorld> Install(Engine& engine);

    // Casts. `direction` need not be unit length (a zero one hits nothing); `maxDistance` is in
    // metres, capped at Physics::kMaxCastDistance. A collider counts when its object's layer is in
    // `layerMask`. A ray that starts inside a collider does not hit it, nor does a sweep that starts
    // overlapping one.

    // Every collider along the ray, nearest first.
    std::vector<RaycastHit> RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask,
                                       const QueryOptions& options = {});
    // The nearest collider along the ray.
    bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask, RaycastHit& hit,
                 const QueryOptions& options = {});
    // The nearest collider between two points.
    bool Linecast(Vec3 start, Vec3 end, uint32_t layerMask, RaycastHit& hit,
                  const QueryOptions& options = {});
    // The first collider a sphere of `radius` meets when moved along the ray; distance is how far
    // its centre travelled.
    bool SphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance, uint32_t layerMask,
                    RaycastHit& hit, const QueryOptions& options = {});
    // The same for a capsule between the centres of its two caps, `point1` and `point2`.
    bool CapsuleCast(Vec3 point1, Vec3 point2, float radius, Vec3 direction, float maxDistance,
                     uint32_t layerMask, RaycastHit& hit, const QueryOptions& options = {});
    // Colliders that a sphere overlaps, in registration order.
    std::vector<Collider*> OverlapSphere(Vec3 center, float radius, uint32_t layerMask,
                                         const QueryOptions& options = {});

    void FixedStep(float dt) override;

    int ColliderCount() const;
    // Brings every collider up to date with its object now (what a fixed step does first).
    void SyncAll();
    // Bullet's world, for measurements that compare with Bullet itself.
    btCollisionWorld& bulletWorld();

    // For Collider.
    void Add(Collider& collider);
    void Remove(Collider& collider);
    // A field of `collider` or its world placement changed since it was last sent.
    void Changed(Collider& collider);

  private:
    std::unique_ptr<PhysicsWorldImpl> impl_;
};

}  // namespace velmora
