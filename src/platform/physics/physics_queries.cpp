// Ray casts, sweeps and overlap tests of the physics world.
#include <algorithm>
#include <cmath>
#include <limits>

#include "collider_body.h"
#include "layers.h"
#include "physics_world.h"
#include "physics_world_impl.h"
#include "platform/core/assertion.h"

namespace velmora {
namespace {

// Which colliders a query may report: layer, triggers, and the caster with what it ignores.
struct Filter {
    uint32_t layerMask = LayerMask::kEverything;
    QueryOptions options;

    bool Accepts(const btCollisionObject* object) const {
        const Collider* c = ColliderOf(object);
        if (!c) return false;
        if (options.triggers == QueryTriggerInteraction::Ignore && c->isTrigger()) return false;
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

// Where a ray first enters a collider's volume, worked out in closed form for the three volumes
// (Bullet tests a ray against a convex shape by iteration, most of the cost of a shot or a sight
// line). `from` and `direction` are in the volume's own frame; a ray that starts inside the
// volume, or on its surface, does not hit it. False, or the distance along the ray and the
// outward normal there.
bool EntersBox(Vec3 half, Vec3 from, Vec3 direction, float length, float& t, Vec3& normal) {
    float enter = -std::numeric_limits<float>::infinity(), leave = length;
    int axis = -1;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(direction[i]) < 1e-12f) {
            if (std::fabs(from[i]) > half[i]) return false;  // beside the slab, running along it
            continue;
        }
        float a = (-half[i] - from[i]) / direction[i], b = (half[i] - from[i]) / direction[i];
        if (a > b) std::swap(a, b);
        if (a > enter) {
            enter = a;
            axis = i;
        }
        leave = std::min(leave, b);
        if (enter > leave) return false;
    }
    if (axis < 0 || !(enter > 0)) return false;  // inside on every axis, or the entry lies behind
    t = enter;
    normal = Vec3{0, 0, 0};
    normal[axis] = direction[axis] > 0 ? -1.0f : 1.0f;
    return true;
}

bool EntersSphere(Vec3 centre, float radius, Vec3 from, Vec3 direction, float length, float& t) {
    const Vec3 o = from - centre;
    const float c = glm::dot(o, o) - radius * radius;
    if (!(c > 0)) return false;
    const float b = glm::dot(o, direction);
    const float disc = b * b - c;
    if (b >= 0 || disc < 0) return false;  // heading away, or passing it by
    t = -b - std::sqrt(disc);
    return t > 0 && t <= length;
}

bool EntersCapsule(int axis, float halfSegment, float radius, Vec3 from, Vec3 direction, float length,
                   float& t, Vec3& normal) {
    // Inside: nearer than the radius to the segment between the caps' centres.
    Vec3 nearest{0, 0, 0};
    nearest[axis] = std::clamp(from[axis], -halfSegment, halfSegment);
    if (!(glm::distance(from, nearest) > radius)) return false;
    bool found = false;
    float best = length;
    // The round side: the ray against the infinite cylinder, kept where it lies between the caps.
    const int u = (axis + 1) % 3, v = (axis + 2) % 3;
    const float a = direction[u] * direction[u] + direction[v] * direction[v];
    if (a > 1e-12f) {
        const float b = from[u] * direction[u] + from[v] * direction[v];
        const float c = from[u] * from[u] + from[v] * from[v] - radius * radius;
        const float disc = b * b - a * c;
        if (disc >= 0) {
            const float hit = (-b - std::sqrt(disc)) / a;
            const float along = from[axis] + direction[axis] * hit;
            if (hit > 0 && hit <= best && std::fabs(along) <= halfSegment) {
                best = hit;
                normal = from + direction * hit;
                normal[axis] = 0;
                found = true;
            }
        }
    }
    // The caps.
    for (float end : {-halfSegment, halfSegment}) {
        Vec3 centre{0, 0, 0};
        centre[axis] = end;
        float hit = 0;
        if (EntersSphere(centre, radius, from, direction, best, hit) && (!found || hit < best)) {
            best = hit;
            normal = from + direction * hit - centre;
            found = true;
        }
    }
    if (!found) return false;
    t = best;
    normal /= radius;
    return true;
}

// The ray from `from` along the unit `direction`, for `length`, against the volume Bullet holds for
// `object`: false, or the distance and the world normal of the entry.
bool RayEnters(const btCollisionObject* object, Vec3 from, Vec3 direction, float length, float& t,
               Vec3& normal) {
    const btCollisionShape* shape = object->getCollisionShape();
    const btTransform& placement = object->getWorldTransform();
    const btMatrix3x3& basis = placement.getBasis();
    // Into the volume's frame: the basis is a rotation, so its transpose undoes it.
    const Vec3 localFrom = FromBullet((ToBullet(from) - placement.getOrigin()) * basis);
    const Vec3 localDirection = FromBullet(ToBullet(direction) * basis);
    Vec3 localNormal{0, 0, 0};
    bool hit = false;
    switch (shape->getShapeType()) {
        case BOX_SHAPE_PROXYTYPE:
            hit = EntersBox(FromBullet(static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin()),
                            localFrom, localDirection, length, t, localNormal);
            break;
        case SPHERE_SHAPE_PROXYTYPE: {
            const float radius = static_cast<const btSphereShape*>(shape)->getRadius();
            hit = EntersSphere({0, 0, 0}, radius, localFrom, localDirection, length, t);
            if (hit) localNormal = (localFrom + localDirection * t) / radius;
            break;
        }
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto* capsule = static_cast<const btCapsuleShape*>(shape);
            hit = EntersCapsule(capsule->getUpAxis(), capsule->getHalfHeight(), capsule->getRadius(),
                                localFrom, localDirection, length, t, localNormal);
            break;
        }
        default:
            // The world holds only the three volumes colliders are made of.
            VELMORA_ASSERT(false, "a collision shape that is no collider's volume");
            return false;
    }
    if (!hit) return false;
    normal = WorldNormal(object, ToBullet(localNormal), false);
    return true;
}

// Walks the broadphase's trees along a ray and tests the colliders whose bounds it crosses.
struct RayWalk final : btBroadphaseRayCallback {
    RayWalk(const Cast& c, const Filter& f, bool all) : cast(c), filter(f), every(all) {
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] = cast.direction[i] == 0 ? BT_LARGE_FLOAT : 1 / cast.direction[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0;
        }
        m_lambda_max = cast.length;
    }
    bool process(const btBroadphaseProxy* proxy) override {
        if (!filter.Accepts(proxy)) return true;
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const float reach = every || !closest.object ? cast.length : closest.fraction * cast.length;
        float t = 0;
        Vec3 normal{0, 0, 0};
        if (!RayEnters(object, cast.from, cast.direction, reach, t, normal)) return true;
        const RawHit hit{object, t / cast.length, normal};
        if (every)
            hits.push_back(hit);
        else
            closest = hit;
        return true;
    }
    void Run(btBroadphaseInterface& broadphase) {
        broadphase.rayTest(ToBullet(cast.from), ToBullet(cast.from + cast.direction * cast.length), *this);
    }
    const Cast& cast;
    const Filter& filter;
    bool every;
    RawHit closest;
    std::vector<RawHit> hits;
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
    RayWalk cb(cast, filter, true);
    cb.Run(impl_->broadphase);
    // The broadphase gives them in no useful order.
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
    RayWalk cb(cast, filter, false);
    cb.Run(impl_->broadphase);
    if (!cb.closest.object) return false;
    hit = MakeHit(cast, cb.closest);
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
