// Local and world placement, and the parent-child hierarchy.
#include "transform.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "engine.h"
#include "game_object.h"

namespace velmora {

// The early return is sound because World() brings the parent up to date before its child, so an
// up-to-date transform never sits below an outdated one. It also means changes_ counts marks, not
// setter calls: three SetLocalPosition calls with no world reading between them raise it once at
// most.
void Transform::MarkChanged() {
    if (dirty_) return;
    // Set before the watchers run, so one that reads position() inside its callback already gets
    // the new placement.
    dirty_ = true;
    ++changes_;
    inverseDirty_ = true;
    for (TransformWatcher* w = watchers_; w; w = w->nextWatcher_) w->WorldPlacementChanged();
    for (Transform* child : children_) child->MarkChanged();
}

// The link lives in the watcher itself, so a watcher can be in one transform's list at a time, and
// only once; a second add would overwrite its link.
void Transform::AddWatcher(TransformWatcher& watcher) {
    watcher.nextWatcher_ = watchers_;
    watchers_ = &watcher;
}

void Transform::RemoveWatcher(TransformWatcher& watcher) {
    // Walks the links rather than the watchers, so the head needs no special case; a watcher that
    // isn't listed changes nothing.
    for (TransformWatcher** link = &watchers_; *link; link = &(*link)->nextWatcher_) {
        if (*link != &watcher) continue;
        *link = watcher.nextWatcher_;
        watcher.nextWatcher_ = nullptr;
        return;
    }
}

namespace {

// translate(p) * rotate(r) * scale(s), written out: the rotation's columns scaled, the position
// beside them, without the three full matrix products.
Mat4 Compose(Vec3 p, Quat r, Vec3 s) {
    const glm::mat3 m = glm::mat3_cast(r);
    return Mat4(glm::vec4(m[0] * s.x, 0), glm::vec4(m[1] * s.y, 0), glm::vec4(m[2] * s.z, 0),
                glm::vec4(p, 1));
}

// a * b for two placements (bottom row 0 0 0 1), skipping the products with that row.
Mat4 MultiplyPlacements(const Mat4& a, const Mat4& b) {
    Mat4 out;
    for (int c = 0; c < 3; ++c) out[c] = a[0] * b[c].x + a[1] * b[c].y + a[2] * b[c].z;
    // Only this column adds a[3]: b's position has w = 1, while its axis columns have w = 0.
    out[3] = a[0] * b[3].x + a[1] * b[3].y + a[2] * b[3].z + a[3];
    return out;
}

}  // namespace

void Transform::UpdateWorld() const {
    const Mat4 local = Compose(localPosition_, localRotation_, localScale_);
    if (parent_) {
        // Recurses upwards as far as the nearest ancestor that is still up to date.
        const WorldPlacement& above = parent_->World();
        world_.matrix = MultiplyPlacements(above.matrix, local);
        world_.rotation = above.rotation * localRotation_;
        // Multiplied per axis, ignoring rotation, so under a turned, unevenly scaled parent it
        // only approximates what the matrix holds.
        world_.scale = above.scale * localScale_;
    } else {
        world_.matrix = local;
        world_.rotation = localRotation_;
        world_.scale = localScale_;
    }
    dirty_ = false;
    inverseDirty_ = true;
}

const Mat4& Transform::worldToLocalMatrix() const {
    // Must come before the test below, since UpdateWorld() is what raises inverseDirty_ after a
    // move.
    const WorldPlacement& w = World();
    if (inverseDirty_) {
        world_.inverse = glm::inverse(w.matrix);
        inverseDirty_ = false;
    }
    return world_.inverse;
}

// Setting what a transform already holds changes nothing: its watchers (a collider that would be
// sent to Bullet again, a standing NPC's every frame) are not told.
void Transform::SetLocalPosition(Vec3 local) {
    if (local == localPosition_) return;
    localPosition_ = local;
    MarkChanged();
}

void Transform::SetLocalRotation(Quat local) {
    if (local == localRotation_) return;
    localRotation_ = local;
    MarkChanged();
}

void Transform::SetLocalScale(Vec3 local) {
    if (local == localScale_) return;
    localScale_ = local;
    MarkChanged();
}

// For example, under an unrotated parent at x = 10 with scale 2, world x = 14 is stored as local x
// = 2.
void Transform::SetPosition(Vec3 world) {
    SetLocalPosition(parent_ ? parent_->InverseTransformPoint(world) : world);
}

void Transform::SetRotation(Quat world) {
    // World rotation is parent * local, hence the parent's inverse on the left; normalizing keeps
    // rounding errors from building up.
    SetLocalRotation(glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * world : world));
}

void Transform::Translate(Vec3 delta, Space relativeTo) {
    // TransformDirection only rotates, so a Self move covers the same world distance whatever the
    // scale.
    SetPosition(position() + (relativeTo == Space::Self ? TransformDirection(delta) : delta));
}

// Multiplying on the right turns about the object's own axes, on the left about the world's.
void Transform::Rotate(Vec3 eulerDegrees, Space relativeTo) {
    const Quat r = Euler(eulerDegrees);
    if (relativeTo == Space::Self)
        SetLocalRotation(glm::normalize(localRotation_ * r));
    else
        SetRotation(r * rotation());
}

void Transform::Rotate(Vec3 axis, float degrees, Space relativeTo) {
    const Quat r = AngleAxis(degrees, axis);
    if (relativeTo == Space::Self)
        SetLocalRotation(glm::normalize(localRotation_ * r));
    else
        SetRotation(r * rotation());
}

void Transform::LookAt(Vec3 worldTarget, Vec3 worldUp) {
    const Vec3 dir = worldTarget - position();
    // A target at the transform's own position gives no direction, so the rotation is kept.
    if (glm::length(dir) > 1e-6f) SetRotation(LookRotation(dir, worldUp));
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
}

void Transform::DetachFromParent() {
    if (!parent_) return;
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    parent_ = nullptr;
    MarkChanged();
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_ || newParent == this) return;
    if (newParent && newParent->IsChildOf(*this)) return;  // would make a cycle
    // Read before detaching, while the old parent still determines them.
    const Vec3 worldPos = position();
    const Quat worldRot = rotation();
    const Vec3 worldScale = lossyScale();
    DetachFromParent();
    parent_ = newParent;
    if (parent_) parent_->children_.push_back(this);
    // Still needed after DetachFromParent(), which marks nothing when there was no old parent.
    MarkChanged();
    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        // A world scale of 6 under a parent scaled by 2 becomes a local scale of 3.
        const Vec3 ps = parent_ ? parent_->lossyScale() : Vec3{1, 1, 1};
        SetLocalScale(worldScale / ps);
    }
    owner_.engine().HierarchyChanged(owner_);
}

Transform* Transform::GetChild(int index) const {
    return index >= 0 && index < childCount() ? children_[static_cast<size_t>(index)] : nullptr;
}

Transform& Transform::ChildAt(int index) const {
    if (Transform* child = GetChild(index)) return *child;
    throw MissingReferenceError("child " + std::to_string(index) + " of '" + owner_.name +
                                "' is missing (it has " + std::to_string(childCount()) + ")");
}

// Each name is matched against direct children only: "Hand" doesn't find a grandchild, "Arm/Hand"
// does. If several children are called "Arm", each is searched in turn until one leads to the rest
// of the path.
Transform* Transform::Find(std::string_view path) const {
    const auto slash = path.find('/');
    const std::string_view head = path.substr(0, slash);
    for (Transform* child : children_) {
        if (child->gameObject().name != head) continue;
        if (slash == std::string_view::npos) return child;
        if (Transform* found = child->Find(path.substr(slash + 1))) return found;
    }
    return nullptr;
}

// The walk starts at this transform, so it counts as a child of itself.
bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

// A root gives 0, the same as a first child.
int Transform::GetSiblingIndex() const {
    if (!parent_) return 0;
    const auto& s = parent_->children_;
    return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

}  // namespace velmora
