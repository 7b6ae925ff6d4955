// A target's bounding box from its colliders.
#include "camera/camera_target_props.h"

#include <cmath>

#include "platform/core/game_object.h"
#include "platform/physics/collider.h"

namespace velmora {
namespace {

// Half the size of a collider's world box about its centre.
Vec3 HalfExtent(const Collider& c) {
    const ColliderShape s = c.WorldShape();
    const glm::mat3 r = glm::mat3_cast(c.transform().rotation());
    switch (s.kind) {
        case ColliderShape::Kind::Sphere:
            return Vec3{s.radius};
        case ColliderShape::Kind::Capsule: {
            Vec3 axis{0, 0, 0};
            axis[s.axis] = 1;
            const Vec3 worldAxis = r * axis;
            // The height includes both caps, so height 2 with radius 0.5 leaves a straight half of
            // 0.5. A capsule shorter than its diameter gives 0 here and measures as a sphere.
            const float half = std::max(0.0f, s.height * 0.5f - s.radius);
            return glm::abs(worldAxis) * half + Vec3{s.radius};
        }
        case ColliderShape::Kind::Box:
        default: {
            // Absolute columns add up each box axis's reach along the world axes, whatever its
            // sign. A cube of half size 1 turned 45 degrees about y reaches about 1.41 in x and z.
            const glm::mat3 a{glm::abs(r[0]), glm::abs(r[1]), glm::abs(r[2])};
            return a * s.halfExtents;
        }
    }
}

}  // namespace

Bounds CameraTargetProps::RendererBounds() const {
    const GameObject& body = renderer ? *renderer : gameObject();
    const std::vector<Collider*> colliders = body.GetComponentsInChildren<Collider>(true);
    if (colliders.empty()) return {body.transform.position(), body.transform.position()};
    // Starts inverted so that the first collider replaces both corners; without the early return
    // above, a body with no colliders would keep these infinities.
    Bounds b{Vec3{INFINITY}, Vec3{-INFINITY}};
    for (const Collider* c : colliders) {
        const Vec3 centre = c->WorldCenter();
        const Vec3 half = HalfExtent(*c);
        b.min = glm::min(b.min, centre - half);
        b.max = glm::max(b.max, centre + half);
    }
    return b;
}

}  // namespace velmora
