// The engine: object lifecycles, the frame, scenes and background loading.
#include "engine.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <utility>

#include "assertion.h"
#include "guard.h"
#include "routine_scheduler.h"
#include "threads.h"

namespace velmora {
namespace {

// Every engine alive, oldest first: Current() is the newest, whichever engine ends first.
std::mutex g_liveMutex;
// A function-local static is built on first use, so it is ready even for an engine created during
// static initialisation. Callers hold g_liveMutex while they use the list.
std::vector<Engine*>& LiveEngines() {
    static std::vector<Engine*> live;
    return live;
}

std::string Where(const Component& c, const char* callback) {
    return TypeName(typeid(c)) + "." + callback + " on '" + c.gameObject().name + "'";
}

template <class F>
void Call(Component& c, const char* callback, F&& f) {
    // The location is passed as a lambda, so this wrapper does not itself build a string for each
    // callback of each frame.
    RunGuardedAt([&] { return Where(c, callback); }, std::forward<F>(f));
}

// Parent first, then children; the children are copied first, since callbacks may reparent them.
template <class F>
void ForSubtree(GameObject& root, F&& f) {
    f(root);
    const std::vector<Transform*> children = root.transform.children();
    for (Transform* child : children) ForSubtree(child->gameObject(), f);
}

}  // namespace

struct Engine::PendingLoad {
    int buildIndex = -1;
    std::shared_ptr<AsyncOperation> operation;
    LoadProgress progress;
    std::atomic<bool> prepared{false};
    std::any result;
    std::string error;
    std::thread worker;
    // Without threads the preparation runs on the main thread, in the frame after the request,
    // so that the frame that asked for it is still drawn first.
    std::function<void()> inlineWork;
};

Engine::Engine(EngineOptions options)
    : random(options.seed),
      settings_(options.settings ? std::move(options.settings) : SettingsStore::InMemory()),
      routines_(std::make_unique<RoutineScheduler>(time)),
      extraLoadTime_(options.extraLoadTime) {
    application.onQuit = [this] { CallQuit(); };
    std::lock_guard lock(g_liveMutex);
    LiveEngines().push_back(this);
}

Engine::~Engine() {
    // Workers write into their PendingLoad through a raw pointer, so they must finish before it is
    // freed; destroying a thread that is still joinable would also terminate the process.
    for (auto& load : loads_)
        if (load->worker.joinable()) load->worker.join();
    routines_->StopAll();
    // Walked by index because OnDestroy may create objects, which are appended and then destroyed
    // by the same loop. Roots suffice, since DestroyNow takes the whole subtree.
    for (size_t i = 0; i < objects_.size(); ++i)
        if (!objects_[i]->reaped_ && !objects_[i]->transform.parent()) DestroyNow(*objects_[i]);
    objects_.clear();
    // The systems stay listed until here because DestroyComponentNow tells each of them about
    // every component it removes.
    systems_.clear();
    std::lock_guard lock(g_liveMutex);
    auto& live = LiveEngines();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

Engine* Engine::Current() {
    std::lock_guard lock(g_liveMutex);
    return LiveEngines().empty() ? nullptr : LiveEngines().back();
}

// ---- objects and components ----

GameObject* Engine::CreateObject(std::string name, GameObject* parent) {
    auto object = std::make_unique<GameObject>(*this, std::move(name));
    GameObject* raw = object.get();
    // Serials rise with creation and objects are appended at once, so objects_ stays sorted by
    // serial; the binary search in EndOfFrame relies on it.
    raw->serial_ = nextSerial_++;
    objects_.push_back(std::move(object));
    if (parent) raw->transform.SetParent(&parent->transform, false);
    return raw;
}

void Engine::Register(Component& c) {
    c.serial_ = nextSerial_++;
    c.slot_ = components_.size();
    components_.push_back(&c);
    byType_[std::type_index(typeid(c))].push_back(&c);
    // A new component joins all three lists. The base versions of the callbacks clear their bit
    // when first run, and RunCallback then drops the entry. The new slot is the highest so far, so
    // appending keeps the lists sorted.
    for (CallbackList* list : {&update_, &lateUpdate_, &fixedUpdate_}) list->slots.push_back(c.slot_);
    c.listed_ = c.overrides_;
    // During a build, waking waits for EndBuild, so that Awake can find objects created later in
    // the same build.
    if (buildDepth_ > 0)
        pendingWake_.emplace_back(&c);
    else
        Wake(c);
}

void Engine::Wake(Component& c) {
    if (!c.owner_->activeInHierarchy_ || c.destroyRequested_) return;
    Relist(c);
    // Awake can bring about the end of c, for instance by a LoadScene outside a frame, which
    // switches at once. Hence the check before c is touched again.
    Ref<Component> alive(&c);
    if (!c.awoken_) {
        // Flags are set before their callbacks, here and below, so a callback that switches its
        // own component or object off and on does not run twice.
        c.awoken_ = true;
        Call(c, "Awake", [&] { c.Awake(); });
        if (!alive || !c.owner_->activeInHierarchy_) return;
    }
    if (c.enabled_ && !c.enableCalled_) {
        c.enableCalled_ = true;
        Call(c, "OnEnable", [&] { c.OnEnable(); });
    }
    // A disabled component is queued too; RunStarts holds it back until it is enabled and active.
    if (alive && !c.started_ && !c.startQueued_) {
        c.startQueued_ = true;
        pendingStart_.emplace_back(&c);
    }
}

void Engine::ComponentEnabled(Component& c) {
    // One that has not awoken is left to EndBuild or to the activation of its object; Wake then
    // sees the new enabled_ flag.
    if (c.awoken_) Wake(c);
}

void Engine::Relist(Component& c) {
    if (!c.enabled_ || c.destroyRequested_ || !c.owner_->activeInHierarchy_) return;
    for (CallbackList* list : {&update_, &lateUpdate_, &fixedUpdate_}) {
        const uint8_t bit = list->callback;
        // The listed_ bit prevents double entries: a component switched off and on between two
        // walks has not left the list and must not be added again.
        if (!(c.overrides_ & bit) || (c.listed_ & bit)) continue;
        c.listed_ |= bit;
        // Goes to returning, not to slots, which may be in the middle of a walk and has to stay
        // sorted.
        list->returning.push_back(c.slot_);
    }
}

void Engine::ComponentDisabled(Component& c) {
    // Pairs the callbacks: without a preceding OnEnable, as on an inactive object, there is no
    // OnDisable.
    if (!c.enableCalled_) return;
    c.enableCalled_ = false;
    Call(c, "OnDisable", [&] { c.OnDisable(); });
}

void Engine::HierarchyChanged(GameObject& object) {
    ForSubtree(object, [this](GameObject& o) {
        const Transform* parent = o.transform.parent();
        // Reads the parent's flag, already brought up to date because ForSubtree visits parents
        // first. An object with activeSelf_ true under an inactive parent comes out inactive.
        const bool nowActive = o.activeSelf_ && (!parent || parent->gameObject().activeInHierarchy_);
        if (nowActive == o.activeInHierarchy_) return;
        o.activeInHierarchy_ = nowActive;
        // Components are indexed, not iterated, since callbacks may add components.
        for (size_t i = 0; i < o.components_.size(); ++i) {
            Component& c = *o.components_[i];
            if (nowActive) {
                // While building, components that have not awoken are left to pendingWake_; those
                // already awake react at once.
                if (buildDepth_ == 0 || c.awoken_) Wake(c);
            } else {
                // Deactivating the object ends the component's routines, whereas merely disabling
                // the component leaves them running.
                routines_->StopOwner(&c);
                if (c.enableCalled_) {
                    c.enableCalled_ = false;
                    Call(c, "OnDisable", [&] { c.OnDisable(); });
                }
            }
            if (o.activeInHierarchy_ != nowActive) break;  // a callback switched it back
        }
    });
}

void Engine::BeginBuild() {
    ++buildDepth_;
}

void Engine::EndBuild() {
    VELMORA_ASSERT(buildDepth_ > 0, "EndBuild without its BeginBuild");
    // Builds may nest; components wake when the outermost one ends.
    if (--buildDepth_ > 0) return;
    // Moved out first, because an Awake may start a build of its own and fill pendingWake_ again
    // during this loop.
    auto waking = std::move(pendingWake_);
    pendingWake_.clear();
    for (auto& ref : waking)
        if (Component* c = ref.Get()) Wake(*c);
}

void Engine::Destroy(GameObject* object) {
    if (!object || object->destroyRequested_) return;
    // Objects are just marked here and the work is done in EndOfFrame, so pointers held by the
    // running callbacks stay valid until then. The lowest marked serial tells EndOfFrame where to
    // begin.
    ForSubtree(*object, [this](GameObject& o) {
        o.destroyRequested_ = true;
        firstDoomedSerial_ = std::min(firstDoomedSerial_, o.serial_);
    });
    destroyPending_ = true;
}

void Engine::Destroy(Component* component) {
    if (!component || component->destroyRequested_) return;
    component->destroyRequested_ = true;
    destroyPending_ = true;
    firstDoomedSlot_ = std::min(firstDoomedSlot_, component->slot_);
}

void Engine::DontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    // The mark goes on the root because a scene switch tests roots alone; the whole tree
    // containing the object therefore survives.
    object->transform.root().gameObject().persistent_ = true;
}

void Engine::DestroyComponentNow(Component& c) {
    routines_->StopOwner(&c);
    for (auto& call : timedCalls_)
        if (call.owner == &c) call.owner = nullptr;
    if (c.enableCalled_) {
        c.enableCalled_ = false;
        Call(c, "OnDisable", [&] { c.OnDisable(); });
    }
    // A component that never awoke, because its object was never active, gets no OnDestroy.
    if (c.awoken_) Call(c, "OnDestroy", [&] { c.OnDestroy(); });
    routines_->StopOwner(&c);  // OnDestroy may have started one
    // Systems are told while the component still exists, so they can drop raw pointers to it, as
    // AudioSystem does with its voices.
    for (EngineSystem* s : systems_) s->OnComponentDestroyed(c);
    // The slot is emptied, not erased: the other slot numbers and any walk in progress stay valid.
    // EndOfFrame closes the gaps later.
    components_[c.slot_] = nullptr;
    ++deadSlots_;
    // What goes is mostly what came last: the list is searched from its end.
    auto& same = byType_[std::type_index(typeid(c))];
    // A reverse iterator's base() points one past its element, so it is advanced by one before
    // converting to the iterator that erase needs.
    if (auto at = std::find(same.rbegin(), same.rend(), &c); at != same.rend())
        same.erase(std::next(at).base());
}

void Engine::DestroyNow(GameObject& root) {
    // Callbacks run parent first, as activation does; the objects are deleted by ReapDestroyed.
    std::vector<GameObject*> doomed;
    // The subtree is collected before any callback runs, so reparenting from OnDisable or
    // OnDestroy cannot change which objects go.
    ForSubtree(root, [&](GameObject& o) { doomed.push_back(&o); });
    for (GameObject* o : doomed) {
        o->destroyRequested_ = true;
        for (size_t i = 0; i < o->components_.size(); ++i) DestroyComponentNow(*o->components_[i]);
    }
    // Takes the root out of a surviving parent's children; the links among the doomed objects are
    // cut in the loop below.
    root.transform.DetachFromParent();
    for (GameObject* o : doomed) {
        o->components_.clear();
        o->transform.children_.clear();
        o->transform.parent_ = nullptr;
        // The components are gone, but the object itself stays in objects_ until ReapDestroyed, so
        // loops that walk the list by index are not disturbed.
        o->reaped_ = true;
    }
    reapPending_ = true;
}

void Engine::ReapDestroyed() {
    if (!std::exchange(reapPending_, false)) return;
    for (auto& o : objects_)
        if (o && o->reaped_) o.reset();
    objects_.erase(std::remove(objects_.begin(), objects_.end(), nullptr), objects_.end());
}

// ---- look-ups ----

GameObject* Engine::Find(std::string_view nameOrPath) const {
    // A leading '/' restricts the first name to roots. "/Level/Door" looks for a root "Level" and
    // resolves "Door" below it, while "Level/Door" accepts a "Level" at any depth.
    const bool rooted = !nameOrPath.empty() && nameOrPath.front() == '/';
    if (rooted) nameOrPath.remove_prefix(1);
    const auto slash = nameOrPath.find('/');
    const std::string_view head = nameOrPath.substr(0, slash);
    for (const auto& o : objects_) {
        if (o->destroyRequested_ || o->name != head) continue;
        if (rooted && o->transform.parent()) continue;
        GameObject* found = o.get();
        if (slash != std::string_view::npos) {
            Transform* t = o->transform.Find(nameOrPath.substr(slash + 1));
            found = t ? &t->gameObject() : nullptr;
        }
        // An inactive or missing match does not end the search; another object with the same first
        // name may still lead to an active one.
        if (found && found->activeInHierarchy_) return found;
    }
    return nullptr;
}

GameObject* Engine::FindWithTag(std::string_view tag) const {
    for (const auto& o : objects_)
        if (!o->destroyRequested_ && o->activeInHierarchy_ && o->tag == tag) return o.get();
    return nullptr;
}

std::vector<GameObject*> Engine::FindGameObjectsWithTag(std::string_view tag) const {
    std::vector<GameObject*> found;
    for (const auto& o : objects_)
        if (!o->destroyRequested_ && o->activeInHierarchy_ && o->tag == tag) found.push_back(o.get());
    return found;
}

// ---- systems ----

void Engine::AddSystem(EngineSystem* system) {
    // Null and repeated registrations are ignored, so no system runs twice in a frame. Systems run
    // in the order they were added.
    if (system && std::find(systems_.begin(), systems_.end(), system) == systems_.end())
        systems_.push_back(system);
}

void Engine::RemoveSystem(EngineSystem* system) {
    systems_.erase(std::remove(systems_.begin(), systems_.end(), system), systems_.end());
}

// ---- the frame ----

void Engine::Frame(float dt) {
    inFrame_ = true;
    // A long stall counts as at most kMaximumDeltaTime, and a negative dt as 0.
    // realtimeSinceStartup advances by this clamped value too, unaffected by timeScale, so it can
    // fall behind a wall clock.
    dt = std::clamp(dt, 0.0f, GameTime::kMaximumDeltaTime);
    time.unscaledDeltaTime = dt;
    time.deltaTime = dt * time.timeScale;
    time.time += time.deltaTime;
    time.timeSinceLevelLoad += time.deltaTime;
    time.realtimeSinceStartup += dt;
    // Moves a fifth of the way towards the new value each frame: from 0.02 with a dt of 0.03 it
    // becomes 0.022. The first frame has no history and takes dt itself.
    time.smoothDeltaTime =
        time.frameCount == 0 ? dt : time.smoothDeltaTime + 0.2f * (dt - time.smoothDeltaTime);
    ++time.frameCount;
    PollLoads();

    // Run before the fixed steps so that Start precedes the first FixedUpdate, and again after
    // them for components the steps created, ahead of their first Update.
    RunStarts();
    // Time that does not fill a step carries over: a delta of 0.05 with steps of 0.02 runs two
    // steps and leaves 0.01 for the next frame.
    fixedAccumulator_ += time.deltaTime;
    // A hair of tolerance, so that 50 frames of 0.02 s make 50 steps despite float sums.
    while (time.timeScale > 0 && fixedAccumulator_ + 1e-7 >= time.fixedDeltaTime) {
        fixedAccumulator_ -= time.fixedDeltaTime;
        RunFixedStep();
    }

    RunStarts();
    for (EngineSystem* s : systems_) s->PreUpdate();
    RunCallback(update_, "Update", [](Component& c) { c.Update(); });

    RunTimedCalls();
    routines_->ResumeDue();

    RunCallback(lateUpdate_, "LateUpdate", [](Component& c) { c.LateUpdate(); });
    for (EngineSystem* s : systems_) s->PostUpdate();

    EndOfFrame();
    input.EndFrame();
    inFrame_ = false;
}

void Engine::RunStarts() {
    if (pendingStart_.empty()) return;
    // Moved out because a Start may wake new components, which queue themselves in pendingStart_
    // and wait for the next call.
    auto starting = std::move(pendingStart_);
    pendingStart_.clear();
    for (auto& ref : starting) {
        Component* c = ref.Get();
        if (!c || c->started_ || c->destroyRequested_) continue;
        if (c->enabled_ && c->owner_->activeInHierarchy_) {
            c->started_ = true;
            c->startQueued_ = false;
            Call(*c, "Start", [c] { c->Start(); });
        } else {
            // startQueued_ remains true, so a later Wake does not queue the component a second
            // time.
            pendingStart_.push_back(ref);  // starts when it is first enabled and active
        }
    }
}

void Engine::RunFixedStep() {
    const float frameDelta = time.deltaTime;
    time.inFixedStep = true;
    // Within a step deltaTime reads as the step's length, so code using it works in FixedUpdate as
    // in Update; the frame's own value is put back afterwards.
    time.deltaTime = time.fixedDeltaTime;
    time.fixedTime += time.fixedDeltaTime;
    for (EngineSystem* s : systems_) s->FixedStep(time.fixedDeltaTime);
    RunCallback(fixedUpdate_, "FixedUpdate", [](Component& c) { c.FixedUpdate(); });
    time.deltaTime = frameDelta;
    time.inFixedStep = false;
}

// The components that may have a callback, in creation order, by slot: a destroyed one reads
// null there. One found without the callback (its base version ran once), switched off or
// inactive leaves the list; those added or returning while the list is walked join the next walk.
template <class F>
void Engine::RunCallback(CallbackList& list, const char* name, F&& call) {
    std::vector<size_t>& slots = list.slots;
    if (!list.returning.empty()) {
        // Merged in sorted order to restore creation order: slots 1, 4 with 3, 2 returning become
        // 1, 2, 3, 4.
        const auto middle = static_cast<long>(slots.size());
        std::sort(list.returning.begin(), list.returning.end());
        slots.insert(slots.end(), list.returning.begin(), list.returning.end());
        std::inplace_merge(slots.begin(), slots.begin() + middle, slots.end());
        list.returning.clear();
    }
    const uint8_t callback = list.callback;
    // Fixed before the walk, so entries that Register appends during callbacks are not visited
    // this time.
    const size_t n = slots.size();
    size_t kept = 0;
    for (size_t i = 0; i < n; ++i) {
        Component* c = components_[slots[i]];
        if (!c) continue;
        if (!(c->overrides_ & callback) || !c->enabled_ || !c->owner_->activeInHierarchy_) {
            // Clearing the bit is what allows Relist to add the component again later.
            c->listed_ &= static_cast<uint8_t>(~callback);
            continue;
        }
        // kept never exceeds i, so entries can be moved down in place. A component that has not
        // started keeps its entry but is not called.
        slots[kept++] = slots[i];
        if (c->started_) Call(*c, name, [&] { call(*c); });
    }
    // Removes just the gap between the kept entries and the old end. With n 5, kept 3 and two
    // appended meanwhile, positions 3 and 4 go and the new ones move up.
    slots.erase(slots.begin() + static_cast<long>(kept), slots.begin() + static_cast<long>(n));
}

// Needed after components_ is compacted, as the lists hold slot numbers. It expects no null slots.
// Disabled components are listed as well and drop out at the next walk.
void Engine::RebuildCallbackSlots() {
    for (CallbackList* list : {&update_, &lateUpdate_, &fixedUpdate_}) {
        list->slots.clear();
        list->returning.clear();
        for (size_t i = 0; i < components_.size(); ++i)
            if (components_[i]->overrides_ & list->callback) list->slots.push_back(i);
    }
    for (Component* c : components_) c->listed_ = c->overrides_;
}

void Engine::RunTimedCalls() {
    // Calls added while this loop runs wait for the next frame, even with a delay of 0.
    const size_t n = timedCalls_.size();
    for (size_t i = 0; i < n; ++i) {
        if (!timedCalls_[i].owner || time.time < timedCalls_[i].due - GameTime::kWaitEpsilon) continue;
        Component* owner = timedCalls_[i].owner;
        // Moved out before running, since the call may add others and make the vector reallocate
        // under it.
        auto call = std::move(timedCalls_[i].call);
        timedCalls_[i].owner = nullptr;
        Call(*owner, "Invoke", call);
    }
    timedCalls_.erase(
        std::remove_if(timedCalls_.begin(), timedCalls_.end(), [](const TimedCall& c) { return !c.owner; }),
        timedCalls_.end());
}

void Engine::EndOfFrame() {
    if (destroyPending_) {
        // Cleared before the work, so a Destroy made by one of the callbacks sets it again and
        // anything this pass misses is taken up next frame.
        destroyPending_ = false;
        for (size_t i = std::exchange(firstDoomedSlot_, static_cast<size_t>(-1)); i < components_.size();
             ++i) {
            Component* c = components_[i];
            // A component whose object is doomed as well is left to DestroyNow, which runs the
            // callbacks for the whole tree parent first.
            if (c && c->destroyRequested_ && !c->owner_->destroyRequested_) {
                GameObject& o = *c->owner_;
                DestroyComponentNow(*c);
                auto& list = o.components_;
                list.erase(
                    std::remove_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; }),
                    list.end());
            }
        }
        // objects_ is in creation order, that is by serial.
        const uint64_t firstSerial = std::exchange(firstDoomedSerial_, static_cast<uint64_t>(-1));
        const auto first =
            std::lower_bound(objects_.begin(), objects_.end(), firstSerial,
                             [](const auto& o, uint64_t serial) { return o->serial_ < serial; });
        for (auto i = static_cast<size_t>(first - objects_.begin()); i < objects_.size(); ++i) {
            GameObject* o = objects_[i].get();
            if (o->reaped_ || !o->destroyRequested_) continue;
            const Transform* parent = o->transform.parent();
            // A doomed object below a doomed parent is left to the parent's turn, even if the
            // child is older, so the parent's callbacks come first.
            if (!parent || !parent->gameObject().destroyRequested_) DestroyNow(*o);
        }
    }

    // A scene switch: the first background load that is ready and allowed, else a direct load.
    for (size_t i = 0; i < loads_.size(); ++i) {
        PendingLoad& load = *loads_[i];
        if (!load.prepared.load() || !load.operation->allowSceneActivation) continue;
        if (load.worker.joinable()) load.worker.join();
        // Taken out of loads_ before the switch, because the new scene may start loads of its own
        // and change the vector.
        auto owned = std::move(loads_[i]);
        loads_.erase(loads_.begin() + static_cast<long>(i));
        if (!owned->error.empty())
            Debug::LogError("Scene '" + sceneDefinitions_[owned->buildIndex].name +
                            "' failed to load: " + owned->error);
        // The switch goes ahead even after a failed prepare; the scene's build then receives an
        // empty std::any.
        ApplySceneSwitch(owned->buildIndex, std::move(owned->result));
        // Progress reaches 1 once the new scene has been built and its components woken.
        owned->operation->progress_ = 1.0f;
        owned->operation->done_ = true;
        // A direct load still pending is dropped in favour of this one. The loop ends here, so
        // further ready background loads wait for a later frame.
        pendingSwitch_ = -1;
        break;
    }
    if (pendingSwitch_ >= 0) {
        // Reset before the switch, so that a LoadScene called by the new scene is kept as a fresh
        // request.
        const int index = std::exchange(pendingSwitch_, -1);
        std::any prepared;
        LoadProgress progress;
        // For a direct load prepare runs on this thread, so the frame waits for it.
        if (const auto& prepare = sceneDefinitions_[index].prepare)
            RunGuardedAt([&] { return "preparing scene '" + sceneDefinitions_[index].name + "'"; },
                         [&] { prepared = prepare(progress); });
        ApplySceneSwitch(index, std::move(prepared));
    }

    ReapDestroyed();
    // Compacts when at least an eighth of the slots are dead: of 100 slots, 13 dead suffice and 12
    // do not. This spares renumbering everything after each small loss.
    if (deadSlots_ > 0 && deadSlots_ * 8 >= components_.size()) {
        components_.erase(std::remove(components_.begin(), components_.end(), nullptr), components_.end());
        for (size_t i = 0; i < components_.size(); ++i) components_[i]->slot_ = i;
        deadSlots_ = 0;
        firstDoomedSlot_ = 0;  // the slots moved
        RebuildCallbackSlots();
    }
}

// ---- scenes ----

int Engine::RegisterScene(SceneDefinition definition) {
    sceneDefinitions_.push_back(std::move(definition));
    return static_cast<int>(sceneDefinitions_.size()) - 1;
}

int Engine::BuildIndexOf(std::string_view name) const {
    for (size_t i = 0; i < sceneDefinitions_.size(); ++i)
        if (sceneDefinitions_[i].name == name) return static_cast<int>(i);
    return -1;
}

void Engine::LoadScene(std::string_view name) {
    const int index = BuildIndexOf(name);
    if (index < 0) {
        Debug::LogError("Scene '" + std::string(name) + "' is not in the build; load ignored");
        return;
    }
    LoadScene(index);
}

void Engine::LoadScene(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= SceneCountInBuild()) {
        Debug::LogError("Scene index " + std::to_string(buildIndex) + " is not in the build; load ignored");
        return;
    }
    // A second request in the same frame replaces the first. Within a frame the switch waits for
    // EndOfFrame, so the calling component is not destroyed under its own callback.
    pendingSwitch_ = buildIndex;
    if (!inFrame_) EndOfFrame();  // outside a frame (start-up, tests) it happens at once
}

std::shared_ptr<AsyncOperation> Engine::LoadSceneAsync(std::string_view name) {
    const int index = BuildIndexOf(name);
    if (index < 0) {
        Debug::LogError("Scene '" + std::string(name) + "' is not in the build; load ignored");
        return nullptr;
    }
    return LoadSceneAsync(index);
}

std::shared_ptr<AsyncOperation> Engine::LoadSceneAsync(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= SceneCountInBuild()) {
        Debug::LogError("Scene index " + std::to_string(buildIndex) + " is not in the build; load ignored");
        return nullptr;
    }
    auto load = std::make_unique<PendingLoad>();
    load->buildIndex = buildIndex;
    load->operation = std::make_shared<AsyncOperation>();
    PendingLoad* raw = load.get();
    auto prepare = sceneDefinitions_[buildIndex].prepare;
    auto work = [this, raw, prepare, extra = extraLoadTime_] {
        try {
            if (prepare) raw->result = prepare(raw->progress);
            std::this_thread::sleep_for(extra);
        } catch (const std::exception& e) {
            raw->error = e.what();
        } catch (...) {
            raw->error = "unknown exception";
        }
        {
            std::lock_guard lock(loadMutex_);
            raw->prepared.store(true);
        }
        loadPrepared_.notify_all();
    };
    if (ThreadsAvailable())
        load->worker = std::thread(std::move(work));
    else
        load->inlineWork = std::move(work);
    auto op = load->operation;
    loads_.push_back(std::move(load));
    return op;
}

bool Engine::LoadPending() const {
    return std::any_of(loads_.begin(), loads_.end(), [](const auto& load) { return !load->prepared.load(); });
}

bool Engine::AwaitLoads(std::chrono::nanoseconds patience) {
    RunInlineLoads();  // nobody else would run them while this waits
    if (!LoadPending()) return true;
    std::unique_lock lock(loadMutex_);
    const auto ready = [this] { return !LoadPending(); };
    if (patience == std::chrono::nanoseconds::max()) {
        loadPrepared_.wait(lock, ready);
        return true;
    }
    return loadPrepared_.wait_for(lock, patience, ready);
}

void Engine::RunInlineLoads() {
    for (auto& load : loads_)
        if (load->inlineWork) std::exchange(load->inlineWork, nullptr)();
}

void Engine::PollLoads() {
    RunInlineLoads();
    for (auto& load : loads_) {
        const float fraction = std::clamp(load->progress.Fraction(), 0.0f, 1.0f);
        load->operation->progress_ = load->prepared.load() ? 0.9f : std::min(0.9f * fraction, 0.89f);
    }
}

void Engine::ApplySceneSwitch(int buildIndex, std::any prepared) {
    // By index, since OnDestroy may append objects; new roots that are not persistent are
    // destroyed in the same walk.
    for (size_t i = 0; i < objects_.size(); ++i) {
        GameObject* o = objects_[i].get();
        if (!o->reaped_ && !o->transform.parent() && !o->persistent_) DestroyNow(*o);
    }
    ReapDestroyed();
    // Calls owned by destroyed components were disowned and go here; those of persistent objects
    // stay due in the new scene.
    timedCalls_.erase(
        std::remove_if(timedCalls_.begin(), timedCalls_.end(), [](const TimedCall& c) { return !c.owner; }),
        timedCalls_.end());
    // Set before building, so the build and every Awake it leads to already see the new scene as
    // active.
    activeScene_ = SceneInfo{sceneDefinitions_[buildIndex].name, buildIndex};
    time.timeSinceLevelLoad = 0;
    BeginBuild();
    RunGuardedAt([&] { return "building scene '" + activeScene_.name + "'"; },
                 [&] { sceneDefinitions_[buildIndex].build(*this, prepared); });
    EndBuild();
}

void Engine::CallQuit() {
    // Components that handlers add are not told, as the count is fixed first. Disabled ones are
    // told too, provided they have awoken.
    const size_t n = components_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = components_[i];
        if (c && c->awoken_) Call(*c, "OnApplicationQuit", [c] { c->OnApplicationQuit(); });
    }
}

}  // namespace velmora
