// Physics queries as the game calls them: on the physics world of the current engine.
#pragma once

#include <cstdint>
#include <vector>

#include "layers.h"
#include "physics_world.h"
#include "raycast_hit.h"

namespace velmora::Physics {

// The physics world of Engine::Current(), or null (logged once) when none is installed. Every
// query below answers "nothing hit" without a world.
PhysicsWorld* World();

// See PhysicsWorld for what each cast reports.
std::vector<RaycastHit> RaycastAll(Vec3 origin, Vec3 direction, float maxDistance = kInfinity,
                                   uint32_t layerMask = LayerMask::kDefaultRaycastLayers,
                                   const QueryOptions& options = {});
bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask, RaycastHit& hit,
             const QueryOptions& options = {});
bool Linecast(Vec3 start, Vec3 end, uint32_t layerMask, RaycastHit& hit, const QueryOptions& options = {});
bool SphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance, uint32_t layerMask,
                RaycastHit& hit, const QueryOptions& options = {});
bool CapsuleCast(Vec3 point1, Vec3 point2, float radius, Vec3 direction, float maxDistance,
                 uint32_t layerMask, RaycastHit& hit, const QueryOptions& options = {});
std::vector<Collider*> OverlapSphere(Vec3 center, float radius,
                                     uint32_t layerMask = LayerMask::kDefaultRaycastLayers,
                                     const QueryOptions& options = {});

// Collisions between two colliders: see Collider::IgnoreCollision.
void IgnoreCollision(Collider& a, Collider& b, bool ignore = true);
bool GetIgnoreCollision(const Collider& a, const Collider& b);

}  // namespace velmora::Physics
