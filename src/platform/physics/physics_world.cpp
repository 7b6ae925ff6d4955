// The physics world: colliders placed in Bullet, kept on their objects, and trigger entries.
#include "physics_world.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "collider_body.h"
#include "physics_world_impl.h"
#include "platform/core/guard.h"
#include "platform/core/log.h"

namespace velmora {
namespace {

// Broadphase groups: only pairs that can make a trigger entry are ever paired (casts filter on
// their own), so the world never pairs two solids, two triggers or two static colliders.
constexpr int kSolidMoving = 1 << 6;
constexpr int kSolidStatic = 1 << 7;
constexpr int kTriggerMoving = 1 << 8;
constexpr int kTriggerStatic = 1 << 9;
constexpr size_t kNotListed = static_cast<size_t>(-1);

void FilterOf(bool trigger, bool isStatic, int& group, int& mask) {
    if (trigger) {
        group = isStatic ? kTriggerStatic : kTriggerMoving;
        mask = isStatic ? kSolidMoving : (kSolidMoving | kSolidStatic);
    } else {
        group = isStatic ? kSolidStatic : kSolidMoving;
        mask = isStatic ? kTriggerMoving : (kTriggerMoving | kTriggerStatic);
    }
}

std::unique_ptr<btCollisionShape> MakeShape(const ColliderShape& s) {
    switch (s.kind) {
        case ColliderShape::Kind::Box: {
            auto box = std::make_unique<btBoxShape>(ToBullet(s.halfExtents));
            // Bullet keeps its margin inside the box; a thin box needs a thinner margin.
            const float thinnest = std::min({s.halfExtents.x, s.halfExtents.y, s.halfExtents.z});
            box->setMargin(std::min(0.04f, thinnest * 0.5f));
            return box;
        }
        case ColliderShape::Kind::Sphere:
            return std::make_unique<btSphereShape>(s.radius);
        case ColliderShape::Kind::Capsule: {
            // Bullet's capsule height is the distance between the centres of its caps.
            const float between = std::max(s.height - 2 * s.radius, 0.0f);
            if (s.axis == 0) return std::make_unique<btCapsuleShapeX>(s.radius, between);
            if (s.axis == 2) return std::make_unique<btCapsuleShapeZ>(s.radius, between);
            return std::make_unique<btCapsuleShape>(s.radius, between);
        }
    }
    return nullptr;
}

bool Finite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool Finite(const ColliderShape& s) {
    return Finite(s.halfExtents) && std::isfinite(s.radius) && std::isfinite(s.height);
}

}  // namespace

PhysicsWorldImpl::PhysicsWorldImpl(Engine& e)
    : engine(e), dispatcher(&config), world(&dispatcher, &broadphase, &config) {
    // Colliders update their own bounds when they move; nothing else moves in this world.
    world.setForceUpdateAllAabbs(false);
    // Pairs are only read at a fixed step, so the broadphase finds them then, in one pass over its
    // trees, instead of searching both trees each time a collider moves between two casts.
    broadphase.m_deferedcollide = true;
}

PhysicsWorldImpl::~PhysicsWorldImpl() {
    for (Collider* c : colliders) {
        if (c->body_->inBullet) world.removeCollisionObject(&c->body_->object);
        c->body_->inBullet = false;
        c->body_->changedSlot = kNotListed;
        c->transform().RemoveWatcher(*c);
        c->world_ = nullptr;
    }
}

void PhysicsWorldImpl::List(Collider& c) {
    ColliderBody& b = *c.body_;
    if (b.changedSlot != kNotListed) return;
    b.changedSlot = changed.size();
    changed.push_back(&c);
}

void PhysicsWorldImpl::Unlist(Collider& c) {
    ColliderBody& b = *c.body_;
    if (b.changedSlot == kNotListed) return;
    Collider* last = changed.back();
    changed[b.changedSlot] = last;
    last->body_->changedSlot = b.changedSlot;
    changed.pop_back();
    b.changedSlot = kNotListed;
}

void PhysicsWorldImpl::Sync(Collider& c) {
    ColliderBody& b = *c.body_;
    const Transform& t = c.transform();
    const bool placementKept =
        b.inBullet && t.changeCount() == b.sentChangeCount && c.center() == b.sentCenter;
    // A field set back to what it was: nothing to send.
    if (placementKept && c.isStatic() == b.sentStatic && c.isTrigger() == b.sentTrigger &&
        c.Fields() == b.sentFields)
        return;
    Vec3 position, scale;
    Quat rotation;
    if (placementKept) {
        // The object has not moved since: what was sent still holds.
        position = b.sentPosition;
        rotation = b.sentRotation;
        scale = b.sentScale;
    } else {
        // Reading the world placement is also what makes the transform tell of its next change.
        position = t.TransformPoint(c.center());
        rotation = t.rotation();
        scale = t.lossyScale();
        b.sentScale = scale;
        b.sentCenter = c.center();
        b.sentChangeCount = t.changeCount();
    }
    // The same fields at the same scale make the volume already sent (a moving NPC's every frame).
    const ShapeFields fields = c.Fields();
    const ColliderShape shape =
        b.shape && fields == b.shapeFields && scale == b.shapeScale ? b.sentShape : c.WorldShape(scale);
    b.sentFields = fields;
    const bool isStatic = c.isStatic();
    const bool trigger = c.isTrigger();
    const bool shapeChanged = !b.shape || !(shape == b.sentShape);
    const bool flagsChanged = trigger != b.sentTrigger || isStatic != b.sentStatic;
    // A NaN never compares equal, so a broken placement always reaches the check below.
    const bool moved = !(position == b.sentPosition) || !(rotation == b.sentRotation);
    if (b.inBullet && !shapeChanged && !flagsChanged && !moved) return;

    const bool usable = Finite(position) && Finite(shape) && std::isfinite(glm::dot(rotation, rotation)) &&
                        glm::dot(rotation, rotation) > 1e-12f;
    if (!usable) {
        // A NaN in Bullet's tree would spoil every later query: keep the collider out until it is sane.
        if (b.inBullet) world.removeCollisionObject(&b.object);
        b.inBullet = false;
        if (!b.warnedUnusable)
            Debug::LogWarning("Collider on '" + c.gameObject().name +
                              "' has a non-finite placement or size; it is left out of physics until fixed");
        b.warnedUnusable = true;
        return;
    }
    b.warnedUnusable = false;

    b.object.setWorldTransform(btTransform(ToBullet(glm::normalize(rotation)), ToBullet(position)));
    b.sentPosition = position;
    b.sentRotation = rotation;
    if (b.inBullet && !shapeChanged && !flagsChanged) {
        world.updateSingleAabb(&b.object);
        return;
    }
    // A new shape or new filtering: leave Bullet and come back, which drops the stale pairs.
    if (b.inBullet) world.removeCollisionObject(&b.object);
    if (shapeChanged) {
        b.shape = ShapeFor(shape);
        b.object.setCollisionShape(b.shape.get());
        b.sentShape = shape;
        b.shapeFields = fields;
        b.shapeScale = scale;
    }
    int flags = b.object.getCollisionFlags() & ~btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    b.object.setCollisionFlags(flags);
    b.sentTrigger = trigger;
    b.sentStatic = isStatic;
    int group = 0, mask = 0;
    FilterOf(trigger, isStatic, group, mask);
    world.addCollisionObject(&b.object, group, mask);
    b.inBullet = true;
}

std::shared_ptr<btCollisionShape> PhysicsWorldImpl::ShapeFor(const ColliderShape& s) {
    std::weak_ptr<btCollisionShape>& slot = shapes[s];
    if (std::shared_ptr<btCollisionShape> kept = slot.lock()) return kept;
    std::shared_ptr<btCollisionShape> made = MakeShape(s);
    slot = made;
    // Volumes that changed size (a crouch, a scaled object) leave entries nobody uses.
    if (shapes.size() > 2 * shapesAfterPrune + 64) {
        std::erase_if(shapes, [](const auto& entry) { return entry.second.expired(); });
        shapesAfterPrune = shapes.size();
    }
    return made;
}

void PhysicsWorldImpl::SyncMoving() {
    // From the end: a collider taken off the list gives its place to the last one, already seen.
    for (size_t i = changed.size(); i-- > 0;) {
        Collider& c = *changed[i];
        const ColliderBody& b = *c.body_;
        // A static collider in Bullet that stays static waits for the step.
        if (c.isStatic() && b.sentStatic && b.inBullet) continue;
        Unlist(c);
        Sync(c);
    }
}

void PhysicsWorldImpl::SyncAll() {
    while (!changed.empty()) {
        Collider& c = *changed.back();
        Unlist(c);
        Sync(c);
    }
}

PhysicsWorld::PhysicsWorld(Engine& engine) : impl_(std::make_unique<PhysicsWorldImpl>(engine)) {}

PhysicsWorld::~PhysicsWorld() {
    impl_->engine.RemoveSystem(this);
}

std::shared_ptr<PhysicsWorld> PhysicsWorld::Install(Engine& engine) {
    auto world = std::make_shared<PhysicsWorld>(engine);
    engine.Provide<PhysicsWorld>(world);
    engine.AddSystem(world.get());
    return world;
}

int PhysicsWorld::ColliderCount() const {
    return static_cast<int>(impl_->colliders.size());
}

void PhysicsWorld::SyncAll() {
    impl_->SyncAll();
}

void PhysicsWorld::Changed(Collider& c) {
    impl_->List(c);
}

btCollisionWorld& PhysicsWorld::bulletWorld() {
    return impl_->world;
}

void PhysicsWorld::Add(Collider& c) {
    if (c.world_) return;
    ColliderBody& b = *c.body_;
    b.slot = impl_->colliders.size();
    b.serial = impl_->nextSerial++;
    b.changedSlot = kNotListed;
    impl_->colliders.push_back(&c);
    c.world_ = this;
    c.transform().AddWatcher(c);
    impl_->Sync(c);
}

void PhysicsWorld::Remove(Collider& c) {
    if (c.world_ != this) return;
    PhysicsWorldImpl& w = *impl_;
    ColliderBody& b = *c.body_;
    if (b.inBullet) w.world.removeCollisionObject(&b.object);
    b.inBullet = false;
    w.Unlist(c);
    c.transform().RemoveWatcher(c);
    Collider* last = w.colliders.back();
    w.colliders[b.slot] = last;
    last->body_->slot = b.slot;
    w.colliders.pop_back();
    // Coming back later is a new entry into any trigger it was in.
    auto& pairs = w.overlaps;
    pairs.erase(std::remove_if(pairs.begin(), pairs.end(),
                               [&c](const auto& p) { return p.first == &c || p.second == &c; }),
                pairs.end());
    c.world_ = nullptr;
}

void PhysicsWorld::FixedStep(float /*dt*/) {
    PhysicsWorldImpl& w = *impl_;
    w.SyncAll();
    w.world.computeOverlappingPairs();
    w.dispatcher.dispatchAllCollisionPairs(w.broadphase.getOverlappingPairCache(), w.world.getDispatchInfo(),
                                           &w.dispatcher);

    // Bounds overlap is not contact: a pair counts once Bullet finds a point of penetration.
    std::vector<std::pair<Collider*, Collider*>> now;
    const int manifolds = w.dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* m = w.dispatcher.getManifoldByIndexInternal(i);
        bool touching = false;
        for (int j = 0; j < m->getNumContacts() && !touching; ++j)
            touching = m->getContactPoint(j).getDistance() < 0;
        if (!touching) continue;
        Collider* a = ColliderOf(m->getBody0());
        Collider* b = ColliderOf(m->getBody1());
        if (!a || !b || a->body_->sentTrigger == b->body_->sentTrigger) continue;
        if (b->body_->sentTrigger) std::swap(a, b);
        if (&a->gameObject() == &b->gameObject() || a->IsIgnoring(*b)) continue;
        now.emplace_back(a, b);
    }
    std::sort(now.begin(), now.end());
    now.erase(std::unique(now.begin(), now.end()), now.end());
    std::vector<std::pair<Collider*, Collider*>> entered;
    std::set_difference(now.begin(), now.end(), w.overlaps.begin(), w.overlaps.end(),
                        std::back_inserter(entered));
    w.overlaps = std::move(now);
    if (entered.empty()) return;

    std::sort(entered.begin(), entered.end(), [](const auto& x, const auto& y) {
        return std::pair(x.first->body_->serial, x.second->body_->serial) <
               std::pair(y.first->body_->serial, y.second->body_->serial);
    });
    std::vector<std::pair<Ref<Collider>, Ref<Collider>>> calls;
    calls.reserve(entered.size());
    for (const auto& [trigger, other] : entered) calls.emplace_back(trigger, other);
    for (const auto& [trigger, other] : calls) {
        // An earlier callback may have switched either one off.
        if (!trigger || !other || !trigger->IsInWorld() || !other->IsInWorld()) continue;
        w.NotifyEntry(trigger->gameObject(), other);
        if (!trigger || !other) continue;
        w.NotifyEntry(other->gameObject(), trigger);
    }
}

void PhysicsWorldImpl::NotifyEntry(GameObject& object, const Ref<Collider>& other) {
    std::vector<Ref<Component>> targets;
    targets.reserve(object.components().size());
    for (const auto& c : object.components()) targets.emplace_back(c.get());
    for (const auto& ref : targets) {
        Component* c = ref.Get();
        Collider* o = other.Get();
        if (!o) return;
        if (!c || !c->isActiveAndEnabled()) continue;
        RunGuardedAt([&] { return TypeName(typeid(*c)) + ".OnTriggerEnter on '" + object.name + "'"; },
                     [&] { c->OnTriggerEnter(*o); });
    }
}

}  // namespace velmora
