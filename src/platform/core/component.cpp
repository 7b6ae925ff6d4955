// Components: enabling, routines and delayed calls.
#include "component.h"

#include <algorithm>

#include "engine.h"
#include "log.h"
#include "routine_scheduler.h"

namespace velmora {

Engine& Component::GetEngine() const {
    return owner_->engine();
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    // The flag changes before the engine is told, because Wake tests it before calling OnEnable,
    // and the callbacks should read the new state.
    enabled_ = enabled;
    if (enabled)
        GetEngine().ComponentEnabled(*this);
    else
        GetEngine().ComponentDisabled(*this);
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && owner_->activeInHierarchy();
}

RoutineId Component::StartCoroutine(Routine routine) {
    if (!owner_->activeInHierarchy()) {
        Debug::LogWarning("Routine not started: " + owner_->name + " is not active");
        return {};
    }
    // The component is passed as owner so that the engine can end its routines through StopOwner
    // when the object is deactivated or the component destroyed.
    return RoutineId{GetEngine().routines().Start(std::move(routine), this)};
}

void Component::StopCoroutine(RoutineId id) {
    if (id) GetEngine().routines().Stop(id.value);
}

void Component::StopAllCoroutines() {
    GetEngine().routines().StopOwner(this);
}

void Component::InvokeCall(std::function<void()> call, float seconds) {
    Engine& e = GetEngine();
    // Due in game time, which follows timeScale: 2.5 s asked for at time 10 is due at 12.5, and
    // does not come nearer while timeScale is 0.
    e.timedCalls_.push_back(Engine::TimedCall{this, e.time.time + seconds, std::move(call)});
}

void Component::CancelInvoke() {
    auto& calls = GetEngine().timedCalls_;
    // Entries are disowned, not erased, because a running call may cancel others while
    // RunTimedCalls walks the same vector by index.
    for (auto& c : calls)
        if (c.owner == this) c.owner = nullptr;  // removed by the next pass
}

bool Component::IsInvoking() const {
    const auto& calls = GetEngine().timedCalls_;
    return std::any_of(calls.begin(), calls.end(), [this](const auto& c) { return c.owner == this; });
}

const GameTime& Component::Clock() const {
    return GetEngine().time;
}
SettingsStore& Component::Settings() const {
    return GetEngine().settings();
}
Input& Component::Controls() const {
    return GetEngine().input;
}
Application& Component::App() const {
    return GetEngine().application;
}
Random& Component::Rng() const {
    return GetEngine().random;
}

}  // namespace velmora
