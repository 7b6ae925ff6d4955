// Physics queries on the current engine's world.
#include "physics.h"

#include "platform/core/log.h"

namespace velmora::Physics {

// Forwards each query to the physics world of the current engine, looked up anew on every call, so
// a switch of engine takes effect at the next query. Without a world, the bool queries return
// false and leave the hit untouched, and the list queries return an empty vector. Ignored pairs
// need no world, because the colliders keep them themselves.
PhysicsWorld* World() {
    static const Engine* warnedFor = nullptr;
    Engine* engine = Engine::Current();
    PhysicsWorld* world = engine ? engine->Get<PhysicsWorld>() : nullptr;
    // Only the engine last reported is remembered, so repeated queries on it log once. A null
    // engine equals the initial value and logs nothing at first.
    if (!world && engine != warnedFor) {
        warnedFor = engine;
        Debug::LogError(
            "Physics query without a physics world: install PhysicsWorld on the engine; nothing is hit");
    }
    return world;
}

std::vector<RaycastHit> RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask,
                                   const QueryOptions& options) {
    PhysicsWorld* w = World();
    return w ? w->RaycastAll(origin, direction, maxDistance, layerMask, options) : std::vector<RaycastHit>{};
}

bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask, RaycastHit& hit,
             const QueryOptions& options) {
    PhysicsWorld* w = World();
    return w && w->Raycast(origin, direction, maxDistance, layerMask, hit, options);
}

bool Linecast(Vec3 start, Vec3 end, uint32_t layerMask, RaycastHit& hit, const QueryOptions& options) {
    PhysicsWorld* w = World();
    // The world derives direction and length from the two points; equal points hit nothing.
    return w && w->Linecast(start, end, layerMask, hit, options);
}

bool SphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance, uint32_t layerMask,
                RaycastHit& hit, const QueryOptions& options) {
    PhysicsWorld* w = World();
    return w && w->SphereCast(origin, radius, direction, maxDistance, layerMask, hit, options);
}

bool CapsuleCast(Vec3 point1, Vec3 point2, float radius, Vec3 direction, float maxDistance,
                 uint32_t layerMask, RaycastHit& hit, const QueryOptions& options) {
    PhysicsWorld* w = World();
    // Points closer than about 1e-6 are swept as a sphere from point1.
    return w && w->CapsuleCast(point1, point2, radius, direction, maxDistance, layerMask, hit, options);
}

std::vector<Collider*> OverlapSphere(Vec3 center, float radius, uint32_t layerMask,
                                     const QueryOptions& options) {
    PhysicsWorld* w = World();
    return w ? w->OverlapSphere(center, radius, layerMask, options) : std::vector<Collider*>{};
}

void IgnoreCollision(Collider& a, Collider& b, bool ignore) {
    a.IgnoreCollision(b, ignore);
}

bool GetIgnoreCollision(const Collider& a, const Collider& b) {
    // Asking one side is enough, since IgnoreCollision updates both lists together.
    return a.IsIgnoring(b);
}

}  // namespace velmora::Physics
