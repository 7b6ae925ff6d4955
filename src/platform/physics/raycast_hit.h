// What a ray or sweep hit, and the options every physics query takes.
#pragma once

#include <limits>

#include "collider.h"
#include "platform/core/game_object.h"
#include "platform/core/math.h"

namespace velmora {

struct RaycastHit {
    Vec3 point{0, 0, 0};     // where the ray met the surface (for a sweep: the contact point)
    Vec3 normal{0, 0, 0};    // surface normal at `point`, unit length
    float distance = 0;      // from the origin along the direction, metres
    Ref<Collider> collider;  // reads empty once the collider is destroyed

    GameObject* gameObject() const {
        Collider* c = collider.Get();
        return c ? &c->gameObject() : nullptr;
    }
    Transform* transform() const {
        Collider* c = collider.Get();
        return c ? &c->transform() : nullptr;
    }
};

enum class QueryTriggerInteraction { Ignore, Collide };

struct QueryOptions {
    // The caster: never hit, and neither is any collider it ignores collisions with.
    const Collider* ignore = nullptr;
    // Trigger volumes are passed through unless asked for: a shot or a sight line does not stop at
    // an invisible zone.
    QueryTriggerInteraction triggers = QueryTriggerInteraction::Ignore;
};

namespace Physics {
inline constexpr float kInfinity = std::numeric_limits<float>::infinity();
// Longer casts (an infinite one included) are cut to this many metres.
inline constexpr float kMaxCastDistance = 10000.0f;
}  // namespace Physics

}  // namespace velmora
