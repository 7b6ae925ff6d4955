// The inside of a physics world: Bullet's objects and the lists of colliders. Private to physics/.
#pragma once

#include <btBulletCollisionCommon.h>

#include <map>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "collider_body.h"
#include "physics_world.h"

namespace velmora {

// An order of volumes, for sharing one Bullet shape among colliders of the same volume.
struct ShapeOrder {
    bool operator()(const ColliderShape& a, const ColliderShape& b) const {
        return std::tuple(a.kind, a.halfExtents.x, a.halfExtents.y, a.halfExtents.z, a.radius, a.height,
                          a.axis) < std::tuple(b.kind, b.halfExtents.x, b.halfExtents.y, b.halfExtents.z,
                                               b.radius, b.height, b.axis);
    }
};

struct PhysicsWorldImpl {
    explicit PhysicsWorldImpl(Engine& engine);
    ~PhysicsWorldImpl();

    // Sends `collider`'s placement, volume and flags to Bullet where they changed.
    void Sync(Collider& collider);
    // Sends what changed of the moving colliders (and of those that stopped or started moving).
    void SyncMoving();
    // Sends what changed of every collider.
    void SyncAll();
    // On and off the list of colliders with a change not yet sent.
    void List(Collider& collider);
    void Unlist(Collider& collider);
    // The Bullet shape of a volume, shared by every collider of that volume (a crowd of one kind
    // has one body shape and one head shape, kept warm in the cache).
    std::shared_ptr<btCollisionShape> ShapeFor(const ColliderShape& shape);
    // OnTriggerEnter(other) on the enabled components of `object`.
    void NotifyEntry(GameObject& object, const Ref<Collider>& other);

    Engine& engine;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btCollisionWorld world;
    std::vector<Collider*> colliders;  // in the world, any order (swap-removed)
    std::vector<Collider*> changed;    // those with a change not yet sent, any order (swap-removed)
    // (trigger, other) pairs in contact at the latest fixed step, sorted.
    std::vector<std::pair<Collider*, Collider*>> overlaps;
    uint64_t nextSerial = 1;
    std::map<ColliderShape, std::weak_ptr<btCollisionShape>, ShapeOrder> shapes;
    size_t shapesAfterPrune = 0;
};

}  // namespace velmora
