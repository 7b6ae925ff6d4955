// The Bullet side of a collider: its collision object, its shape and what was last sent to Bullet.
// Private to the physics layer.
#pragma once

#include <btBulletCollisionCommon.h>

#include <memory>

#include "collider.h"

namespace velmora {

struct ColliderBody {
    btCollisionObject object;
    std::shared_ptr<btCollisionShape> shape;  // shared with the colliders of the same volume
    ColliderShape sentShape;
    ShapeFields shapeFields;  // what sentShape was worked out from, with shapeScale
    Vec3 shapeScale{1, 1, 1};
    // The fields when last sent: other fields can give the same volume, so these may differ
    // from shapeFields, and a field set back is told by these.
    ShapeFields sentFields;
    Vec3 sentPosition{0, 0, 0};
    Quat sentRotation{1, 0, 0, 0};
    Vec3 sentScale{1, 1, 1};
    Vec3 sentCenter{0, 0, 0};
    uint64_t sentChangeCount = ~uint64_t{0};  // of the transform, when the placement was sent
    bool sentTrigger = false;
    bool sentStatic = false;
    bool inBullet = false;
    size_t slot = 0;         // index in the world's list of colliders
    size_t changedSlot = 0;  // index in the world's list of changed colliders, or size_t(-1)
    bool warnedUnusable = false;
    uint64_t serial = 0;  // registration order, for a stable order of trigger entries
};

inline btVector3 ToBullet(Vec3 v) {
    return {v.x, v.y, v.z};
}
inline Vec3 FromBullet(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBullet(Quat q) {
    return {q.x, q.y, q.z, q.w};
}

inline Collider* ColliderOf(const btCollisionObject* object) {
    return object ? static_cast<Collider*>(object->getUserPointer()) : nullptr;
}

}  // namespace velmora
