// Ray casts, sweeps and overlap tests of the physics world.
#include <algorithm>
#include <cmath>

#include "collider_body.h"
#include "layers.h"
#include "physics_world.h"
#include "physics_world_impl.h"

namespace velmora {
namespace {

// Which colliders a query may report: layer, triggers, and the caster with what it ignores.
struct Filter {
    uint32_t layerMask = LayerMask::kEverything;
    QueryOptions options;

    bool Accepts(const btCollisionObject* object) const {
        const Collider* c = ColliderOf(object);
        if (!c) return false;
        if (options.triggers == QueryTriggerInteraction::Ignore && c->isTrigger) return false;
        if (!LayerMask::Contains(layerMask, c->gameObject().layer)) return false;
        if (options.ignore && (c == options.ignore || c->IsIgnoring(*options.ignore))) return false;
        return true;
    }
    bool Accepts(const btBroadphaseProxy* proxy) const {
        return Accepts(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
};

// A ray or sweep reduced to a unit direction and a length; invalid input hits nothing.
struct Cast {
    Vec3 from{0, 0, 0};
    Vec3 direction{0, 0, 1};
    float length = 0;
    bool valid = false;
};

Cast MakeCast(Vec3 origin, Vec3 direction, float maxDistance) {
    Cast cast;
    const float len = glm::length(direction);
    const float distance = std::min(maxDistance, Physics::kMaxCastDistance);
    if (!(len > 1e-8f) || !std::isfinite(len) || !(distance > 0) || !std::isfinite(origin.x) ||
        !std::isfinite(origin.y) || !std::isfinite(origin.z))
        return cast;
    cast.from = origin;
    cast.direction = direction / len;
    cast.length = distance;
    cast.valid = true;
    return cast;
}

Vec3 WorldNormal(const btCollisionObject* object, const btVector3& normal, bool inWorldSpace) {
    const btVector3 n = inWorldSpace ? normal : object->getWorldTransform().getBasis() * normal;
    const Vec3 v = FromBullet(n);
    const float len = glm::length(v);
    return len > 0 ? v / len : v;
}

struct RawHit {
    const btCollisionObject* object = nullptr;
    float fraction = 0;
    Vec3 normal{0, 0, 0};
};

struct AllHitsCallback final : btCollisionWorld::RayResultCallback {
    explicit AllHitsCallback(const Filter& f) : filter(f) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.Accepts(proxy); }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        m_collisionObject = r.m_collisionObject;
        hits.push_back({r.m_collisionObject, r.m_hitFraction,
                        WorldNormal(r.m_collisionObject, r.m_hitNormalLocal, normalInWorldSpace)});
        return m_closestHitFraction;  // keep going: every hit is wanted
    }
    const Filter& filter;
    std::vector<RawHit> hits;
};

struct ClosestRayCallback final : btCollisionWorld::RayResultCallback {
    explicit ClosestRayCallback(const Filter& f) : filter(f) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.Accepts(proxy); }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        hit = {r.m_collisionObject, r.m_hitFraction,
               WorldNormal(r.m_collisionObject, r.m_hitNormalLocal, normalInWorldSpace)};
        return r.m_hitFraction;
    }
    const Filter& filter;
    RawHit hit;
};

struct ClosestSweepCallback final : btCollisionWorld::ConvexResultCallback {
    explicit ClosestSweepCallback(const Filter& f) : filter(f) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.Accepts(proxy); }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        // Bullet reports a shape the sweep starts in at fraction 0; such a shape is passed through.
        if (r.m_hitFraction <= 0) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        hit = {r.m_hitCollisionObject, r.m_hitFraction,
               WorldNormal(r.m_hitCollisionObject, r.m_hitNormalLocal, normalInWorldSpace)};
        point = FromBullet(r.m_hitPointLocal);  // world space for sweeps
        return r.m_hitFraction;
    }
    const Filter& filter;
    RawHit hit;
    Vec3 point{0, 0, 0};
};

struct OverlapCallback final : btCollisionWorld::ContactResultCallback {
    explicit OverlapCallback(const Filter& f) : filter(f) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.Accepts(proxy); }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper* b, int, int) override {
        if (cp.getDistance() > 0) return 0;
        for (const btCollisionObjectWrapper* w : {a, b})
            if (Collider* c = ColliderOf(w->getCollisionObject())) found.push_back(c);
        return 0;
    }
    const Filter& filter;
    std::vector<Collider*> found;
};

// The rotation that turns +Y onto the unit vector `to`.
Quat FromUp(Vec3 to) {
    const Vec3 axis = glm::cross(kUp, to);
    const float sine = glm::length(axis);
    if (sine < 1e-6f) return to.y >= 0 ? Quat{1, 0, 0, 0} : AngleAxis(180.0f, kRight);
    return glm::angleAxis(std::atan2(sine, glm::dot(kUp, to)), axis / sine);
}

RaycastHit MakeHit(const Cast& cast, const RawHit& raw) {
    RaycastHit hit;
    hit.distance = raw.fraction * cast.length;
    hit.point = cast.from + cast.direction * hit.distance;
    hit.normal = raw.normal;
    hit.collider = ColliderOf(raw.object);
    return hit;
}

bool Sweep(PhysicsWorldImpl& w, const btConvexShape& shape, const Quat& rotation, const Cast& cast,
           const Filter& filter, RaycastHit& out) {
    const btQuaternion q = ToBullet(rotation);
    const btTransform from(q, ToBullet(cast.from));
    const btTransform to(q, ToBullet(cast.from + cast.direction * cast.length));
    ClosestSweepCallback cb(filter);
    w.world.convexSweepTest(&shape, from, to, cb);
    if (!cb.hit.object) return false;
    out = MakeHit(cast, cb.hit);
    out.point = cb.point;
    return true;
}

}  // namespace

std::vector<RaycastHit> PhysicsWorld::RaycastAll(Vec3 origin, Vec3 direction, float maxDistance,
                                                 uint32_t layerMask, const QueryOptions& options) {
    const Cast cast = MakeCast(origin, direction, maxDistance);
    if (!cast.valid) return {};
    impl_->SyncMoving();
    const Filter filter{layerMask, options};
    AllHitsCallback cb(filter);
    impl_->world.rayTest(ToBullet(cast.from), ToBullet(cast.from + cast.direction * cast.length), cb);
    // Bullet reports hits in no useful order.
    std::stable_sort(cb.hits.begin(), cb.hits.end(),
                     [](const RawHit& a, const RawHit& b) { return a.fraction < b.fraction; });
    std::vector<RaycastHit> hits;
    hits.reserve(cb.hits.size());
    for (const RawHit& raw : cb.hits) hits.push_back(MakeHit(cast, raw));
    return hits;
}

bool PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask,
                           RaycastHit& hit, const QueryOptions& options) {
    const Cast cast = MakeCast(origin, direction, maxDistance);
    if (!cast.valid) return false;
    impl_->SyncMoving();
    const Filter filter{layerMask, options};
    ClosestRayCallback cb(filter);
    impl_->world.rayTest(ToBullet(cast.from), ToBullet(cast.from + cast.direction * cast.length), cb);
    if (!cb.hit.object) return false;
    hit = MakeHit(cast, cb.hit);
    return true;
}

bool PhysicsWorld::Linecast(Vec3 start, Vec3 end, uint32_t layerMask, RaycastHit& hit,
                            const QueryOptions& options) {
    return Raycast(start, end - start, glm::length(end - start), layerMask, hit, options);
}

bool PhysicsWorld::SphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance,
                              uint32_t layerMask, RaycastHit& hit, const QueryOptions& options) {
    if (!(radius > 0) || !std::isfinite(radius))
        return Raycast(origin, direction, maxDistance, layerMask, hit, options);
    const Cast cast = MakeCast(origin, direction, maxDistance);
    if (!cast.valid) return false;
    impl_->SyncMoving();
    const btSphereShape sphere(radius);
    return Sweep(*impl_, sphere, Quat{1, 0, 0, 0}, cast, Filter{layerMask, options}, hit);
}

bool PhysicsWorld::CapsuleCast(Vec3 point1, Vec3 point2, float radius, Vec3 direction, float maxDistance,
                               uint32_t layerMask, RaycastHit& hit, const QueryOptions& options) {
    const Vec3 axis = point2 - point1;
    const float between = glm::length(axis);
    if (!(between > 1e-6f) || !std::isfinite(between))
        return SphereCast(point1, radius, direction, maxDistance, layerMask, hit, options);
    if (!(radius > 0) || !std::isfinite(radius)) return false;
    const Vec3 middle = (point1 + point2) * 0.5f;
    const Cast cast = MakeCast(middle, direction, maxDistance);
    if (!cast.valid) return false;
    impl_->SyncMoving();
    const btCapsuleShape capsule(radius, between);  // along its local Y
    return Sweep(*impl_, capsule, FromUp(axis / between), cast, Filter{layerMask, options}, hit);
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(Vec3 center, float radius, uint32_t layerMask,
                                                   const QueryOptions& options) {
    if (!(radius > 0) || !std::isfinite(radius) || !std::isfinite(center.x) || !std::isfinite(center.y) ||
        !std::isfinite(center.z))
        return {};
    impl_->SyncMoving();
    btSphereShape sphere(radius);
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBullet(center)));
    const Filter filter{layerMask, options};
    OverlapCallback cb(filter);
    impl_->world.contactTest(&probe, cb);
    std::vector<Collider*> found = std::move(cb.found);
    std::sort(found.begin(), found.end(),
              [](const Collider* a, const Collider* b) { return a->body_->serial < b->body_->serial; });
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

}  // namespace velmora
