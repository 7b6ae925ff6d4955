// Base of every component: the engine's callbacks, routines and delayed calls.
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>

#include "object.h"
#include "routine.h"

namespace velmora {

class Application;
class Collider;
class Engine;
class GameObject;
class Input;
class Random;
class SettingsStore;
class Transform;
struct GameTime;

// Identifies a started routine, for StopCoroutine.
struct RoutineId {
    uint64_t value = 0;
    explicit operator bool() const { return value != 0; }
};

// Callbacks run in this order (Engine::Frame documents the whole frame):
//   Awake       once, when the component is created (or its object first becomes active)
//   OnEnable    when it becomes enabled and its object active in the hierarchy
//   Start       once, before its first FixedUpdate or Update
//   FixedUpdate every fixed step of 0.02 s of game time, after physics and trigger entries
//   Update      every frame
//   LateUpdate  every frame, after the routines
//   OnDisable   when it is disabled or its object leaves the active hierarchy
//   OnDestroy   at the end of the frame in which it (or its object) was destroyed
// OnTriggerEnter comes from the physics step; OnApplicationQuit from Application::Quit.
// Update, FixedUpdate and LateUpdate cost nothing for components that do not override them: the
// engine lists a component for them by its type, as AddComponent makes it, never by a call, so an
// override that calls the base's own (Component::Update()) stays listed.
class Component : public Object {
  public:
    Component() = default;
    ~Component() override = default;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    Engine& GetEngine() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationQuit() {}

    // Starts a routine owned by this component; it first runs in this frame's routine phase.
    RoutineId StartCoroutine(Routine routine);
    void StopCoroutine(RoutineId id);
    void StopAllCoroutines();

    // Calls `method` once after `seconds` of game time, unless cancelled or destroyed first.
    template <class T>
    void Invoke(void (T::*method)(), float seconds) {
        T* self = static_cast<T*>(this);
        InvokeCall([self, method] { (self->*method)(); }, seconds);
    }
    void InvokeCall(std::function<void()> call, float seconds);
    void CancelInvoke();
    bool IsInvoking() const;

    template <class T>
    T* GetComponent() const;

    // Shortcuts to this component's engine.
    const GameTime& Clock() const;
    SettingsStore& Settings() const;
    Input& Controls() const;
    Application& App() const;
    Random& Rng() const;

  private:
    friend class Engine;
    friend class GameObject;
    static constexpr uint8_t kUpdate = 1, kFixedUpdate = 2, kLateUpdate = 4;
    template <class T>
    static constexpr uint8_t FrameCallbacksOf();

    GameObject* owner_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enableCalled_ = false;  // OnEnable ran and OnDisable has not yet
    bool destroyRequested_ = false;
    bool startQueued_ = false;
    uint8_t overrides_ = kUpdate | kFixedUpdate | kLateUpdate;
    uint8_t listed_ = 0;  // the engine's callback lists it is on
    uint64_t serial_ = 0;
    size_t slot_ = 0;  // index in the engine's component list
};

namespace detail {
// True when T's Update (FixedUpdate, LateUpdate) is Component's own: its address then names
// Component. An overrider anywhere between names its own class instead; one declared private or
// protected cannot be named here at all, and is an override too (Component's own are public).
template <class T>
concept InheritsUpdate = requires {
    { &T::Update } -> std::same_as<void (Component::*)()>;
};
template <class T>
concept InheritsFixedUpdate = requires {
    { &T::FixedUpdate } -> std::same_as<void (Component::*)()>;
};
template <class T>
concept InheritsLateUpdate = requires {
    { &T::LateUpdate } -> std::same_as<void (Component::*)()>;
};
}  // namespace detail

// The frame callbacks a component of type T overrides.
template <class T>
constexpr uint8_t Component::FrameCallbacksOf() {
    return static_cast<uint8_t>((detail::InheritsUpdate<T> ? 0 : kUpdate) |
                                (detail::InheritsFixedUpdate<T> ? 0 : kFixedUpdate) |
                                (detail::InheritsLateUpdate<T> ? 0 : kLateUpdate));
}

}  // namespace velmora

#include "game_object.h"

// Inline: physics and the AI read it for every collider and agent, many times a frame.
inline velmora::Transform& velmora::Component::transform() const {
    return owner_->transform;
}

template <class T>
T* velmora::Component::GetComponent() const {
    return owner_->GetComponent<T>();
}
