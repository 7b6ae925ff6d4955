// Placement of an object: local position, rotation and scale under a parent, and world views of them.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "math.h"

namespace velmora {

class GameObject;

enum class Space { World, Self };

// Told when the world placement of a transform it watches may have changed: that transform or
// one above it was moved, turned, scaled or given another parent. A transform tells its watchers
// once between two readings of its world placement, so a watcher reads it (position(), rotation(),
// ...) each time it takes up a change, or hears of no later one.
class TransformWatcher {
  public:
    virtual void WorldPlacementChanged() = 0;

  protected:
    ~TransformWatcher() = default;

  private:
    friend class Transform;
    TransformWatcher* nextWatcher_ = nullptr;
};

// The world placement is kept with the local one and worked out again only after a change of
// this transform or of one above it: reading it costs nothing between changes.
class Transform {
  public:
    explicit Transform(GameObject& owner) : owner_(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return owner_; }

    const Vec3& localPosition() const { return localPosition_; }
    void SetLocalPosition(Vec3 local);
    const Quat& localRotation() const { return localRotation_; }
    void SetLocalRotation(Quat local);
    const Vec3& localScale() const { return localScale_; }
    void SetLocalScale(Vec3 local);

    Vec3 position() const { return Vec3(World().matrix[3]); }
    void SetPosition(Vec3 world);
    Quat rotation() const { return World().rotation; }
    void SetRotation(Quat world);
    Vec3 eulerAngles() const { return EulerAngles(rotation()); }
    void SetEulerAngles(Vec3 degrees) { SetRotation(Euler(degrees)); }
    Vec3 localEulerAngles() const { return EulerAngles(localRotation_); }
    void SetLocalEulerAngles(Vec3 degrees) { SetLocalRotation(Euler(degrees)); }
    Vec3 lossyScale() const { return World().scale; }

    Vec3 forward() const { return rotation() * kForward; }
    Vec3 right() const { return rotation() * kRight; }
    Vec3 up() const { return rotation() * kUp; }

    const Mat4& localToWorldMatrix() const { return World().matrix; }
    const Mat4& worldToLocalMatrix() const;
    Vec3 TransformPoint(Vec3 local) const { return Vec3(World().matrix * glm::vec4(local, 1.0f)); }
    Vec3 InverseTransformPoint(Vec3 world) const {
        return Vec3(worldToLocalMatrix() * glm::vec4(world, 1.0f));
    }
    Vec3 TransformDirection(Vec3 local) const { return rotation() * local; }
    Vec3 InverseTransformDirection(Vec3 world) const { return glm::inverse(rotation()) * world; }

    void Translate(Vec3 delta, Space relativeTo = Space::Self);
    void Rotate(Vec3 eulerDegrees, Space relativeTo = Space::Self);
    void Rotate(Vec3 axis, float degrees, Space relativeTo = Space::Self);
    void LookAt(Vec3 worldTarget, Vec3 worldUp = kUp);

    Transform* parent() const { return parent_; }
    Transform& root();
    // Keeps the world placement when `worldPositionStays`, else keeps the local values.
    void SetParent(Transform* newParent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const;
    // The child at `index`, for scene wiring that expects it there: a missing child stops the
    // operation and is logged as a missing reference, as an empty Ref is.
    Transform& ChildAt(int index) const;
    const std::vector<Transform*>& children() const { return children_; }
    // A descendant by name, or by a path of names separated by '/'.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform& other) const;
    int GetSiblingIndex() const;
    // Goes up whenever the world placement may have changed: equal counts read at two moments
    // mean the same world placement (a cheap test for those who mirror it, such as physics).
    uint64_t changeCount() const { return changes_; }
    // A watcher stays registered until removed, and is removed before it is destroyed.
    void AddWatcher(TransformWatcher& watcher);
    void RemoveWatcher(TransformWatcher& watcher);

  private:
    friend class Engine;
    struct WorldPlacement {
        Mat4 matrix{1.0f};
        Mat4 inverse{1.0f};
        Quat rotation{1, 0, 0, 0};
        Vec3 scale{1, 1, 1};
    };
    const WorldPlacement& World() const {
        if (dirty_) UpdateWorld();
        return world_;
    }
    void UpdateWorld() const;
    // This transform and everything under it need their world placement worked out again. A
    // transform whose world is out of date has all its descendants out of date too, so the walk
    // stops at the first one already marked.
    void MarkChanged();
    void DetachFromParent();

    GameObject& owner_;
    Vec3 localPosition_{0, 0, 0};
    Quat localRotation_{1, 0, 0, 0};
    Vec3 localScale_{1, 1, 1};
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    TransformWatcher* watchers_ = nullptr;
    mutable WorldPlacement world_;
    uint64_t changes_ = 0;
    mutable bool dirty_ = true;
    mutable bool inverseDirty_ = true;
};

}  // namespace velmora
