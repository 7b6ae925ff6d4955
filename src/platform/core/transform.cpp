// Local and world placement, and the parent-child hierarchy.
#include "transform.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "engine.h"
#include "game_object.h"

namespace velmora {

Vec3 Transform::position() const { return parent_ ? parent_->TransformPoint(localPosition) : localPosition; }

void Transform::SetPosition(Vec3 world) {
    localPosition = parent_ ? parent_->InverseTransformPoint(world) : world;
}

Quat Transform::rotation() const { return parent_ ? parent_->rotation() * localRotation : localRotation; }

void Transform::SetRotation(Quat world) {
    localRotation = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * world : world);
}

Vec3 Transform::lossyScale() const { return parent_ ? parent_->lossyScale() * localScale : localScale; }

Mat4 Transform::localToWorldMatrix() const {
    Mat4 local = glm::translate(Mat4(1.0f), localPosition) * glm::mat4_cast(localRotation) *
                 glm::scale(Mat4(1.0f), localScale);
    return parent_ ? parent_->localToWorldMatrix() * local : local;
}

Mat4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

Vec3 Transform::TransformPoint(Vec3 local) const { return Vec3(localToWorldMatrix() * glm::vec4(local, 1.0f)); }

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
    return Vec3(worldToLocalMatrix() * glm::vec4(world, 1.0f));
}

void Transform::Translate(Vec3 delta, Space relativeTo) {
    SetPosition(position() + (relativeTo == Space::Self ? TransformDirection(delta) : delta));
}

void Transform::Rotate(Vec3 eulerDegrees, Space relativeTo) {
    const Quat r = Euler(eulerDegrees);
    if (relativeTo == Space::Self)
        localRotation = glm::normalize(localRotation * r);
    else
        SetRotation(r * rotation());
}

void Transform::Rotate(Vec3 axis, float degrees, Space relativeTo) {
    const Quat r = AngleAxis(degrees, axis);
    if (relativeTo == Space::Self)
        localRotation = glm::normalize(localRotation * r);
    else
        SetRotation(r * rotation());
}

void Transform::LookAt(Vec3 worldTarget, Vec3 worldUp) {
    const Vec3 dir = worldTarget - position();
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
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_ || newParent == this) return;
    if (newParent && newParent->IsChildOf(*this)) return;  // would make a cycle
    const Vec3 worldPos = position();
    const Quat worldRot = rotation();
    const Vec3 worldScale = lossyScale();
    DetachFromParent();
    parent_ = newParent;
    if (parent_) parent_->children_.push_back(this);
    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        const Vec3 ps = parent_ ? parent_->lossyScale() : Vec3{1, 1, 1};
        localScale = worldScale / ps;
    }
    owner_.engine().HierarchyChanged(owner_);
}

Transform* Transform::GetChild(int index) const {
    return index >= 0 && index < childCount() ? children_[static_cast<size_t>(index)] : nullptr;
}

Transform& Transform::ChildAt(int index) const {
    if (Transform* child = GetChild(index)) return *child;
    throw MissingReferenceError("child " + std::to_string(index) + " of '" + owner_.name + "' is missing (it has " +
                                std::to_string(childCount()) + ")");
}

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

bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

int Transform::GetSiblingIndex() const {
    if (!parent_) return 0;
    const auto& s = parent_->children_;
    return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

}  // namespace velmora
