// The engine: owns the objects of the loaded scenes and runs the frame.
#pragma once

#include <algorithm>
#include <any>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "application.h"
#include "component.h"
#include "game_object.h"
#include "input.h"
#include "random.h"
#include "scene.h"
#include "settings_store.h"
#include "time.h"

namespace velmora {

class RoutineScheduler;

// A part of the engine layer that takes part in the frame (physics, navigation, notifications,
// audio). Systems are called in the order they were added.
class EngineSystem {
  public:
    virtual ~EngineSystem() = default;
    // One fixed step of `dt` seconds of game time, before the components' FixedUpdate.
    virtual void FixedStep(float /*dt*/) {}
    // After Start, before Update.
    virtual void PreUpdate() {}
    // After LateUpdate, before destroyed objects are removed.
    virtual void PostUpdate() {}
    // Just before a component is deleted (its object destroyed or the scene unloaded).
    virtual void OnComponentDestroyed(Component& /*component*/) {}
};

struct EngineOptions {
    // The settings store; a memory-only one when absent.
    std::unique_ptr<SettingsStore> settings;
    uint64_t seed = 1;
    // Added to the preparation of every background load: a slow phone's disk, for testers.
    std::chrono::milliseconds extraLoadTime{0};
};

class Engine {
  public:
    explicit Engine(EngineOptions options = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The most recently created engine still alive: the one process-wide objects of the game
    // (the earnings ledger, the advert wrapper) reach.
    static Engine* Current();

    // Runs one frame of `dt` seconds of real time, in this order:
    //   1. clocks advance (game time by dt x timeScale; dt is capped at kMaximumDeltaTime);
    //      background loads report progress
    //   2. Start for components new since the last frame
    //   3. fixed steps of 0.02 s, as many as the accumulated game time allows: systems
    //      (physics, trigger entries), then FixedUpdate
    //   4. Start for components created during the fixed steps; systems' PreUpdate; Update
    //   5. delayed calls (Invoke) that are due, then routines that are due, in start order
    //   6. LateUpdate; systems' PostUpdate
    //   7. end of frame: destroyed objects removed, a pending scene switch applied, input's
    //      per-frame state cleared
    // Lists are never changed while walked: what is added during a phase joins the next one.
    void Frame(float dt);

    GameTime time;
    Input input;
    Application application;
    Random random;
    SettingsStore& settings() { return *settings_; }

    // Objects. A new object belongs to the active scene (or to its parent's scene).
    GameObject* CreateObject(std::string name, GameObject* parent = nullptr);
    // Creates objects with `make` and wakes their components only after it returns, so that
    // `make` can set their fields first (prefabs, spawned enemies).
    template <class F>
    GameObject* Instantiate(F&& make) {
        BeginBuild();
        GameObject* made = make(*this);
        EndBuild();
        return made;
    }
    // Removal happens at the end of the frame; Refs to it read empty from then on.
    void Destroy(GameObject* object);
    void Destroy(Component* component);
    // Keeps a root object (and its children) alive across scene loads.
    void DontDestroyOnLoad(GameObject* object);

    // Look-ups among the loaded objects, in creation order. Active objects only unless asked.
    GameObject* Find(std::string_view nameOrPath) const;
    GameObject* FindWithTag(std::string_view tag) const;
    std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        T* first = nullptr;
        ForEachOfType<T>([&](T* t) {
            if (Counts(*t, includeInactive) && (!first || Earlier(*t, *first))) first = t;
        });
        return first;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> found;
        ForEachOfType<T>([&](T* t) {
            if (Counts(*t, includeInactive)) found.push_back(t);
        });
        std::sort(found.begin(), found.end(), [](const T* a, const T* b) { return Earlier(*a, *b); });
        return found;
    }
    int ObjectCount() const { return static_cast<int>(objects_.size()); }

    // Scenes. The build index is the order of registration, from 0.
    int RegisterScene(SceneDefinition definition);
    int SceneCountInBuild() const { return static_cast<int>(sceneDefinitions_.size()); }
    int BuildIndexOf(std::string_view name) const;
    // Switches at the end of this frame; an unknown scene is logged and ignored.
    void LoadScene(std::string_view name);
    void LoadScene(int buildIndex);
    // Prepares the scene on the background loader; see AsyncOperation. Null for an unknown scene.
    std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name);
    std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex);
    // True while a background load is still being prepared. A frame stepped meanwhile would let
    // the load's wall-clock time decide in which frame the game finds it ready; the runners step
    // none until it is (AwaitLoads), so that a seed plays the same game on a busy machine or a
    // slow disk as on a quiet one.
    bool LoadPending() const;
    // Waits up to `patience` for every background load to be prepared; true when none is pending.
    bool AwaitLoads(std::chrono::nanoseconds patience = std::chrono::nanoseconds::max());
    const SceneInfo& activeScene() const { return activeScene_; }

    // Systems and services of the layers above the core.
    void AddSystem(EngineSystem* system);
    void RemoveSystem(EngineSystem* system);
    template <class T>
    void Provide(std::shared_ptr<T> service) {
        services_[std::type_index(typeid(T))] = std::move(service);
    }
    template <class T>
    T* Get() const {
        auto it = services_.find(std::type_index(typeid(T)));
        return it == services_.end() ? nullptr : static_cast<T*>(it->second.get());
    }

    RoutineScheduler& routines() { return *routines_; }

    // Scene building: components created in between wake together at the end.
    void BeginBuild();
    void EndBuild();

  private:
    friend class Component;
    friend class GameObject;
    friend class Transform;
    struct PendingLoad;
    struct CallbackList {
        uint8_t callback = 0;
        std::vector<size_t> slots;
        std::vector<size_t> returning;
    };
    struct TimedCall {
        Component* owner;
        double due;
        std::function<void()> call;
    };

    void Register(Component& component);
    static bool Counts(const Component& c, bool includeInactive) {
        const GameObject& o = *c.owner_;
        return !o.destroyRequested_ && (includeInactive || o.activeInHierarchy_);
    }
    // Creation order of the objects, then the order of the components on each.
    static bool Earlier(const Component& a, const Component& b) {
        return a.owner_->serial_ != b.owner_->serial_ ? a.owner_->serial_ < b.owner_->serial_
                                                      : a.serial_ < b.serial_;
    }
    // Calls `visit` with every live component that is a T. Components are kept in lists by their
    // exact type, so that a look-up reads the lists of the types that are a T (one list for a
    // final T) instead of every component of the city.
    template <class T, class F>
    void ForEachOfType(F&& visit) const {
        if constexpr (std::is_final_v<T>) {
            if (auto it = byType_.find(std::type_index(typeid(T))); it != byType_.end())
                for (Component* c : it->second) visit(static_cast<T*>(c));
        } else {
            for (const auto& [type, list] : byType_)
                if (!list.empty() && dynamic_cast<T*>(list.front()))
                    for (Component* c : list) visit(static_cast<T*>(c));
        }
    }
    void Wake(Component& component);
    // Brings the activation of `object` and its subtree up to date, calling OnEnable/OnDisable.
    void HierarchyChanged(GameObject& object);
    void ComponentEnabled(Component& component);
    void ComponentDisabled(Component& component);
    void RunStarts();
    void RunFixedStep();
    void RunTimedCalls();
    template <class F>
    void RunCallback(CallbackList& list, const char* name, F&& call);
    // Puts a component that became live back on the callback lists it had left.
    void Relist(Component& component);
    void RebuildCallbackSlots();
    void EndOfFrame();
    void DestroyNow(GameObject& object);
    void ReapDestroyed();
    void DestroyComponentNow(Component& component);
    void ApplySceneSwitch(int buildIndex, std::any prepared);
    void PollLoads();
    // Without threads: the scene preparations asked for, run on this thread.
    void RunInlineLoads();
    void CallQuit();

    std::unique_ptr<SettingsStore> settings_;
    std::unique_ptr<RoutineScheduler> routines_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<Component*> components_;  // creation order; null once destroyed
    // The live components by their exact type: a look-up by a final type reads one list instead
    // of every component of the city.
    std::unordered_map<std::type_index, std::vector<Component*>> byType_;
    // The components whose type overrides Update, LateUpdate, FixedUpdate, by slot in components_,
    // ascending.
    // A walk drops a component found switched off or inactive (the waves of enemies waiting in the
    // city); it comes back through `returning` when it is woken or enabled again.
    CallbackList update_{Component::kUpdate, {}, {}}, lateUpdate_{Component::kLateUpdate, {}, {}},
        fixedUpdate_{Component::kFixedUpdate, {}, {}};
    std::vector<Ref<Component>> pendingStart_;
    std::vector<Ref<Component>> pendingWake_;  // created while building
    std::vector<TimedCall> timedCalls_;
    // Declared before services_: services that are also systems leave this list when they end,
    // which happens after the engine's own destructor body has run.
    std::vector<EngineSystem*> systems_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> services_;
    std::vector<SceneDefinition> sceneDefinitions_;
    std::vector<std::unique_ptr<PendingLoad>> loads_;
    std::chrono::milliseconds extraLoadTime_;
    mutable std::mutex loadMutex_;          // a load's prepared flag is set under it
    std::condition_variable loadPrepared_;  // told when one is
    SceneInfo activeScene_;
    int pendingSwitch_ = -1;
    int buildDepth_ = 0;
    bool destroyPending_ = false;
    // Where the end of the frame starts looking for what was destroyed: the lowest slot of a
    // component, the lowest serial of an object asked for since. What goes is mostly what came
    // last (shots, effects), and the lists hold the whole city.
    size_t firstDoomedSlot_ = static_cast<size_t>(-1);
    uint64_t firstDoomedSerial_ = static_cast<uint64_t>(-1);
    size_t deadSlots_ = 0;      // nulls in components_, squeezed out once they are an eighth of it
    bool reapPending_ = false;  // an object was destroyed and waits to be deleted
    bool inFrame_ = false;
    double fixedAccumulator_ = 0;
    uint64_t nextSerial_ = 1;
};

}  // namespace velmora
