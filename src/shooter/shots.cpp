// Shot rays and their spread.
#include "shooter/shots.h"

#include <cmath>
#include <vector>

#include "platform/physics/physics_world.h"
#include "shooter/npc_damage.h"
#include "shooter/player_controller.h"

namespace velmora {

ShotResult CastShot(PhysicsWorld& world, Vec3 origin, Vec3 direction, float range, uint32_t mask,
                    const GameObject* shooter) {
    ShotResult result;
    auto own = [&](const GameObject* object) {
        return shooter && object->transform.IsChildOf(shooter->transform);
    };
    // Mostly the nearest collider decides; only a shot that starts among the shooter's own
    // colliders needs every hit along the ray.
    RaycastHit nearest;
    std::vector<RaycastHit> hits;
    if (!world.Raycast(origin, direction, range, mask, nearest)) return result;
    if (nearest.gameObject() && !own(nearest.gameObject()))
        hits.push_back(nearest);
    else
        hits = world.RaycastAll(origin, direction, range, mask);
    for (const RaycastHit& hit : hits) {
        GameObject* object = hit.gameObject();
        if (!object || own(object)) continue;
        result.hit = true;
        result.rayHit = hit;
        result.npc = object->GetComponentInParent<NpcDamage>();
        result.player = object->GetComponentInParent<PlayerController>();
        if (result.npc) result.head = result.npc->IsHead(*hit.collider);
        break;
    }
    return result;
}

Vec3 SpreadDirection(Vec3 direction, float spreadDegrees, Random& rng) {
    if (!(spreadDegrees > 0)) return direction;
    // A point on the unit disc, scaled to the cone's radius at distance 1.
    const float r = std::sqrt(rng.Value()) * std::tan(spreadDegrees * Mathf::Deg2Rad);
    const float a = rng.Range(0.0f, 2 * 3.14159265f);
    const Vec3 side = std::fabs(direction.y) < 0.99f ? glm::normalize(glm::cross(kUp, direction)) : kRight;
    const Vec3 up = glm::cross(direction, side);
    return glm::normalize(direction + side * (r * std::cos(a)) + up * (r * std::sin(a)));
}

}  // namespace velmora
