// Engine objects and the Ref<T> handles that read empty once their target is destroyed.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>

namespace velmora {

// Thrown when game code uses an empty Ref. The engine catches it at the boundary of every
// callback, button listener and routine step, logs it and goes on: the operation stops at the
// step that used the reference, the steps before it have already taken effect.
class MissingReferenceError : public std::runtime_error {
  public:
    explicit MissingReferenceError(const std::string& what) : std::runtime_error(what) {}
};

class Object;

// Shared by an object and every Ref to it; cleared when the object is destroyed.
struct ObjectLife {
    Object* target = nullptr;
};

// Base of GameObject and Component: carries the life block that Ref<T> watches.
class Object {
  public:
    Object() : life_(std::make_shared<ObjectLife>(ObjectLife{this})) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() { life_->target = nullptr; }

    const std::shared_ptr<ObjectLife>& Life() const { return life_; }

  private:
    std::shared_ptr<ObjectLife> life_;
};

[[noreturn]] void ThrowMissingReference(const std::type_info& type);

// A handle to an engine object of type T. Empty when never set or once the target is destroyed;
// dereferencing an empty Ref throws MissingReferenceError (caught and logged by the engine).
template <class T>
class Ref {
  public:
    Ref() = default;
    // Implicit, as a pointer's: `Ref<T> r = nullptr`, `Ref<T> r = object` and a Ref of a derived
    // type where a Ref of its base is wanted read naturally.
    Ref(std::nullptr_t) {}
    Ref(T* target) {
        if (target) {
            life_ = static_cast<const Object*>(target)->Life();
            ptr_ = target;
        }
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.Get())) {}

    T* Get() const { return (life_ && life_->target) ? ptr_ : nullptr; }
    T* operator->() const { return &Deref(); }
    T& operator*() const { return Deref(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }
    template <class U>
    bool operator==(const Ref<U>& other) const {
        return Get() == other.Get();
    }
    bool operator==(const T* other) const { return Get() == other; }

  private:
    T& Deref() const {
        T* p = Get();
        if (!p) ThrowMissingReference(typeid(T));
        return *p;
    }

    std::shared_ptr<ObjectLife> life_;
    T* ptr_ = nullptr;
};

}  // namespace velmora
