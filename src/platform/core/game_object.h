// A named object of a scene: tag, layer, activation, a transform and components.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "object.h"
#include "transform.h"

namespace velmora {

class Component;
class Engine;

namespace detail {
// `c` as a T, or null; look-ups by type run every frame. For a final T the exact type is compared.
// For another T, dynamic_cast searches the class tree and compares the mangled names of the
// classes on the way character by character: it is asked once per dynamic type, and where the T
// sits in an object of that type (a complete object's layout is fixed by its type) is kept. The
// game and its tests are each one executable, in which every class has one type_info.
template <class T, class C>
T* ComponentAs(C* c) {
    if (!c) return nullptr;
    if constexpr (std::is_final_v<T>) {
        return &typeid(*c) == &typeid(T) ? static_cast<T*>(c) : nullptr;
    } else {
        constexpr std::ptrdiff_t kNone = PTRDIFF_MIN;
        struct Known {
            const std::type_info* type = nullptr;
            std::ptrdiff_t offset = kNone;
        };
        thread_local std::array<Known, 32> known{};  // by the type_info's address; a clash asks again
        const std::type_info* type = &typeid(*c);
        Known& k = known[(reinterpret_cast<std::uintptr_t>(type) >> 4) % known.size()];
        using Byte = std::conditional_t<std::is_const_v<C>, const char, char>;
        if (k.type != type) {
            T* cast = dynamic_cast<T*>(c);
            k = {type, cast ? reinterpret_cast<Byte*>(cast) - reinterpret_cast<Byte*>(c) : kNone};
        }
        return k.offset == kNone ? nullptr : reinterpret_cast<T*>(reinterpret_cast<Byte*>(c) + k.offset);
    }
}
}  // namespace detail

class GameObject final : public Object {
  public:
    GameObject(Engine& engine, std::string name);
    ~GameObject() override;

    std::string name;
    std::string tag = "Untagged";
    int layer = 0;  // 0..31
    Transform transform{*this};

    Engine& engine() const { return engine_; }

    bool activeSelf() const { return activeSelf_; }
    // True when this object and every parent of it are active.
    bool activeInHierarchy() const { return activeInHierarchy_; }
    // Calls OnEnable or OnDisable on the components whose objects change state, parent first;
    // switching off stops every routine of those components.
    void SetActive(bool active);
    bool CompareTag(std::string_view t) const { return tag == t; }
    // Creation order within the engine: an order of objects that is the same in every run, where
    // their addresses are not.
    uint64_t serial() const { return serial_; }

    // Adds a component. Outside scene building it wakes at once (Awake, then OnEnable when the
    // object is active); while a scene or a prefab is built it wakes when building ends.
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = owned.get();
        Attach(std::move(owned), T::template FrameCallbacksOf<T>());
        return raw;
    }

    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (auto* t = detail::ComponentAs<T>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> found;
        for (const auto& c : components_)
            if (auto* t = detail::ComponentAs<T>(c.get())) found.push_back(t);
        return found;
    }
    // This object first, then its descendants depth first; inactive ones only when asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (Transform* child : transform.children())
            if (auto* t = child->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> found;
        CollectInChildren(found, includeInactive);
        return found;
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const Transform* t = &transform; t; t = t->parent())
            if (auto* c = t->gameObject().GetComponent<T>()) return c;
        return nullptr;
    }

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    bool IsDestroyRequested() const { return destroyRequested_; }

  private:
    friend class Engine;
    friend class Transform;
    // `frameCallbacks`: those the component's type overrides (Component::FrameCallbacksOf).
    void Attach(std::unique_ptr<Component> component, uint8_t frameCallbacks);
    void RefreshActiveInHierarchy(bool parentActive);
    template <class T>
    void CollectInChildren(std::vector<T*>& found, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_) return;
        for (const auto& c : components_)
            if (auto* t = detail::ComponentAs<T>(c.get())) found.push_back(t);
        for (Transform* child : transform.children())
            child->gameObject().CollectInChildren(found, includeInactive);
    }

    Engine& engine_;
    std::vector<std::unique_ptr<Component>> components_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyRequested_ = false;
    bool persistent_ = false;  // kept across scene loads
    bool reaped_ = false;      // destroyed; deleted at the end of the frame
    uint64_t serial_ = 0;      // creation order
};

}  // namespace velmora
