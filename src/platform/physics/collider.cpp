// Colliders: joining and leaving the physics world, ignored pairs and the scaled volumes.
#include "collider.h"

#include <algorithm>
#include <cmath>

#include "collider_body.h"
#include "physics_world.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace velmora {
namespace {

// Keeps degenerate volumes (a zero scale, a flat box) usable by Bullet.
constexpr float kMinimumExtent = 1e-3f;

}  // namespace

// The user pointer is the way back from a Bullet object to its collider: ColliderOf reads it, and
// the query filter rejects an object without one.
Collider::Collider() : body_(std::make_unique<ColliderBody>()) {
    body_->object.setUserPointer(this);
}

Collider::~Collider() {
    // Leaves the world first, while body_ still exists for the world to work with.
    if (world_) world_->Remove(*this);
    // Peers hold raw pointers to this collider, so each must drop its entry, or it would later
    // follow a dangling address.
    for (Collider* peer : ignored_) {
        auto& theirs = peer->ignored_;
        theirs.erase(std::remove(theirs.begin(), theirs.end(), this), theirs.end());
        peer->body_->object.setIgnoreCollisionCheck(&body_->object, false);
    }
}

void Collider::OnEnable() {
    if (auto* world = GetEngine().Get<PhysicsWorld>())
        world->Add(*this);
    else
        Debug::LogWarning("Collider on '" + gameObject().name +
                          "' has no physics world: install PhysicsWorld before the scene is built");
}

void Collider::OnDisable() {
    if (world_) world_->Remove(*this);
}

void Collider::Changed() {
    if (world_) world_->Changed(*this);
}

void Collider::IgnoreCollision(Collider& other, bool ignore) {
    // Pairs stay listed once on each side, however often the call is repeated.
    if (&other == this || IsIgnoring(other) == ignore) return;
    if (ignore) {
        ignored_.push_back(&other);
        other.ignored_.push_back(this);
    } else {
        ignored_.erase(std::remove(ignored_.begin(), ignored_.end(), &other), ignored_.end());
        other.ignored_.erase(std::remove(other.ignored_.begin(), other.ignored_.end(), this),
                             other.ignored_.end());
    }
    // Bullet keeps its own ignore list per object, so both directions are set, matching the two
    // ignored_ lists.
    body_->object.setIgnoreCollisionCheck(&other.body_->object, ignore);
    other.body_->object.setIgnoreCollisionCheck(&body_->object, ignore);
}

bool Collider::IsIgnoring(const Collider& other) const {
    return std::find(ignored_.begin(), ignored_.end(), &other) != ignored_.end();
}

ColliderShape BoxCollider::WorldShape(Vec3 scale) const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Box;
    // Size 2 under scale -3 gives a half extent of 3.
    const Vec3 half = glm::abs(size_ * scale) * 0.5f;
    s.halfExtents = glm::max(half, Vec3(kMinimumExtent));
    return s;
}

ColliderShape SphereCollider::WorldShape(Vec3 scale) const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Sphere;
    const Vec3 a = glm::abs(scale);
    s.radius = std::max(std::fabs(radius_) * std::max({a.x, a.y, a.z}), kMinimumExtent);
    return s;
}

ColliderShape CapsuleCollider::WorldShape(Vec3 scale) const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Capsule;
    // An out-of-range direction such as 5 becomes 2, which keeps the indexing of the scale below
    // in bounds.
    s.axis = std::clamp(direction_, 0, 2);
    const Vec3 a = glm::abs(scale);
    const float across = std::max(a[(s.axis + 1) % 3], a[(s.axis + 2) % 3]);
    s.radius = std::max(std::fabs(radius_) * across, kMinimumExtent);
    // With radius 0.5, height 2 and scale (3, 1, 1) along Y, the radius becomes 1.5 and the height
    // is raised from 2 to 3, a sphere.
    s.height = std::max(std::fabs(height_) * a[s.axis], 2 * s.radius);
    return s;
}

}  // namespace velmora
