// The animator: parameters, state timing, transitions and event marks.
#include "animator.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace velmora {
namespace {

// Advances one state's clock by game time, tells the event marks that clock passes, then takes at
// most one transition. Reads and writes alike go through Bound(), which notices a swapped
// controller and rebuilds the per-controller data: parameter values, resolved transitions, current
// state and time. Setters store each parameter as a float and clear settled_ when a value changes,
// so Update can skip testing transitions while nothing they depend on has moved. Code that indexes
// those vectors relies on Bound() having returned non-null first.
constexpr int kMaxPlaysPerFrame = 100;  // event marks told for at most this many plays in one frame

const char* TypeName(AnimatorParameterType t) {
    switch (t) {
        case AnimatorParameterType::Float:
            return "float";
        case AnimatorParameterType::Int:
            return "int";
        case AnimatorParameterType::Bool:
            return "bool";
        case AnimatorParameterType::Trigger:
            return "trigger";
    }
    return "?";
}

}  // namespace

// Hashes the bytes with 32-bit FNV-1a: xor first, then multiply, with unsigned wraparound. The
// final cast may give a negative int, so compare results for equality only.
int Animator::StringToHash(std::string_view name) {
    uint32_t h = 2166136261u;
    for (char c : name) {
        // Without the cast to unsigned char, a byte above 127 would be sign-extended where char is
        // signed, and the hash would differ between platforms.
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return static_cast<int>(h);
}

// Messages are deduplicated by key, not by text: a later message under a known key is dropped even
// if it says something else. Rebinding does not clear the list.
void Animator::Warn(const std::string& key, const std::string& message) const {
    if (std::find(warned_.begin(), warned_.end(), key) != warned_.end()) return;
    warned_.push_back(key);
    Debug::LogWarning("Animator on '" + gameObject().name + "': " + message);
}

// Being const, this rebuilds through mutable fields, which lets getters bind lazily before the
// first Update. A rejected controller is still remembered in bound_, so its error is logged once
// rather than on every call. Only a change of pointer is detected; data changed inside the same
// controller needs Rebind().
const AnimatorController* Animator::Bound() const {
    if (controller.get() != bound_ || controller != keep_) {
        // Holding a reference keeps the old address from being reused by a new controller, which
        // would make the pointer comparison miss the swap.
        keep_ = controller;
        bound_ = controller.get();
        usable_ = false;
        values_.clear();
        transitions_.clear();
        conditionParameters_.clear();
        timedFrom_.clear();
        settled_ = false;
        state_ = 0;
        stateTime_ = 0;
        if (bound_) {
            if (const std::string bad = bound_->Check(); !bad.empty()) {
                Debug::LogError("Animator on '" + gameObject().name +
                                "': its controller is unusable: " + bad);
            } else {
                usable_ = true;
                for (const AnimatorParameter& p : bound_->parameters) {
                    float v = p.defaultValue;
                    // An int default drops its fraction towards zero: 2.7 starts as 2 and -2.7 as
                    // -2.
                    if (p.type == AnimatorParameterType::Int) v = std::trunc(v);
                    if (p.type == AnimatorParameterType::Bool || p.type == AnimatorParameterType::Trigger)
                        v = v != 0 ? 1.0f : 0.0f;
                    values_.push_back(v);
                }
                // Check() has made sure every name a transition uses exists.
                for (const AnimatorTransition& t : bound_->transitions) {
                    // The offset is taken before this transition's conditions are appended. With
                    // two conditions on the first transition and three on the second,
                    // firstCondition is 0 and then 2.
                    transitions_.push_back({t.from.empty() ? -1 : bound_->FindState(t.from),
                                            bound_->FindState(t.to), conditionParameters_.size()});
                    for (const AnimatorCondition& c : t.conditions)
                        conditionParameters_.push_back(bound_->FindParameter(c.parameter));
                }
                timedFrom_.assign(bound_->states.size(), false);
                for (size_t k = 0; k < transitions_.size(); ++k) {
                    if (!bound_->transitions[k].hasExitTime) continue;
                    // A timed transition from any state can fire wherever play is, so it marks
                    // every state as waiting on time.
                    if (transitions_[k].from < 0)
                        timedFrom_.assign(bound_->states.size(), true);
                    else
                        timedFrom_[static_cast<size_t>(transitions_[k].from)] = true;
                }
                state_ = bound_->defaultState.empty() ? 0 : bound_->FindState(bound_->defaultState);
            }
        }
    }
    return usable_ ? bound_ : nullptr;
}

// Forgetting the bound pointer makes a non-null controller look new, so Bound() checks it again
// and resets values, state and time even though the controller itself is unchanged.
void Animator::Rebind() {
    keep_.reset();
    bound_ = nullptr;
    Bound();
}

// Calls Bound() before the lookup, so the returned index fits values_ as it is now. Don't keep an
// index across a controller change.
int Animator::Parameter(std::string_view name, AnimatorParameterType type, bool readingBool) const {
    const AnimatorController* c = Bound();
    if (!c) {
        Warn("", "it has no usable controller; parameters are ignored");
        return -1;
    }
    const int index = c->FindParameter(name);
    if (index < 0) {
        Warn(std::string(name), "parameter '" + std::string(name) + "' does not exist");
        return -1;
    }
    const AnimatorParameterType actual = c->parameters[static_cast<size_t>(index)].type;
    if (actual != type && !(readingBool && actual == AnimatorParameterType::Trigger)) {
        Warn(std::string(name),
             "parameter '" + std::string(name) + "' is a " + TypeName(actual) + ", not a " + TypeName(type));
        return -1;
    }
    return index;
}

bool Animator::HasParameter(std::string_view name) const {
    const AnimatorController* c = Bound();
    return c && c->FindParameter(name) >= 0;
}

// Writing the value already held leaves settled_ alone, so game code may set the same parameter
// every frame without forcing the transitions to be tested again.
void Animator::Write(int parameter, float value) {
    float& v = values_[static_cast<size_t>(parameter)];
    if (v != value) settled_ = false;
    v = value;
}

void Animator::SetInteger(std::string_view name, int value) {
    if (const int i = Parameter(name, AnimatorParameterType::Int); i >= 0)
        Write(i, static_cast<float>(value));
}

int Animator::GetInteger(std::string_view name) const {
    const int i = Parameter(name, AnimatorParameterType::Int);
    return i >= 0 ? static_cast<int>(values_[static_cast<size_t>(i)]) : 0;
}

// NaN and infinities are stored as 0. A stored NaN would never equal itself, so every later write
// would count as a change.
void Animator::SetFloat(std::string_view name, float value) {
    if (const int i = Parameter(name, AnimatorParameterType::Float); i >= 0)
        Write(i, std::isfinite(value) ? value : 0.0f);
}

float Animator::GetFloat(std::string_view name) const {
    const int i = Parameter(name, AnimatorParameterType::Float);
    return i >= 0 ? values_[static_cast<size_t>(i)] : 0.0f;
}

void Animator::SetBool(std::string_view name, bool value) {
    if (const int i = Parameter(name, AnimatorParameterType::Bool); i >= 0) Write(i, value ? 1.0f : 0.0f);
}

bool Animator::GetBool(std::string_view name) const {
    const int i = Parameter(name, AnimatorParameterType::Bool, /*readingBool=*/true);
    return i >= 0 && values_[static_cast<size_t>(i)] != 0;
}

void Animator::SetTrigger(std::string_view name) {
    if (const int i = Parameter(name, AnimatorParameterType::Trigger); i >= 0) Write(i, 1);
}

void Animator::ResetTrigger(std::string_view name) {
    if (const int i = Parameter(name, AnimatorParameterType::Trigger); i >= 0) Write(i, 0);
}

// On a wrong layer or without a usable controller the default info comes back, whose empty name
// makes IsName false. Otherwise 3 seconds into a 2 second state reads as normalizedTime 1.5;
// Check() guarantees the divisor is above 0.
AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    AnimatorStateInfo info;
    if (layer != 0) {
        Warn("layer", "only layer 0 exists; layer " + std::to_string(layer) + " has no state");
        return info;
    }
    const AnimatorController* c = Bound();
    if (!c) return info;
    const AnimatorState& s = c->states[static_cast<size_t>(state_)];
    info.name = s.name;
    info.nameHash = StringToHash(s.name);
    info.normalizedTime = stateTime_ / s.length;
    info.length = s.length;
    info.loop = s.loop;
    info.speed = s.speed;
    return info;
}

// Converts plays to seconds: 0.5 in a 2 second state starts at 1 second. Clearing settled_ is
// needed because the new state has transitions of its own to try.
void Animator::Enter(int state, float normalizedTime) {
    settled_ = false;
    state_ = state;
    stateTime_ = normalizedTime * bound_->states[static_cast<size_t>(state)].length;
}

// Negative or non-finite times start at 0, while times above 1 are kept: 1.25 means one play done
// and a quarter of the next. Marks before the starting point are not told.
void Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
    if (layer != 0) {
        Warn("layer", "only layer 0 exists; layer " + std::to_string(layer) + " has no state");
        return;
    }
    const AnimatorController* c = Bound();
    if (!c) return;
    const int index = c->FindState(stateName);
    if (index < 0) {
        Warn("state " + std::string(stateName), "state '" + std::string(stateName) + "' does not exist");
        return;
    }
    Enter(index, std::isfinite(normalizedTime) ? std::max(normalizedTime, 0.0f) : 0.0f);
}

// The exit time and all conditions must hold together; a transition with neither holds at once.
bool Animator::Holds(const AnimatorTransition& t, const ResolvedTransition& r) const {
    if (t.hasExitTime) {
        const AnimatorState& s = bound_->states[static_cast<size_t>(state_)];
        const float n = stateTime_ / s.length;
        // A looping state with an exit time below 1 compares the position within the current play:
        // at 2.8 plays, 0.8 passes an exit time of 0.75. Otherwise total plays count, so an exit
        // time of 2 waits for two full plays.
        const float reached = s.loop && t.exitTime < 1 ? n - std::floor(n) : n;
        if (reached < t.exitTime) return false;
    }
    for (size_t k = 0; k < t.conditions.size(); ++k) {
        const AnimatorCondition& c = t.conditions[k];
        const float v = values_[static_cast<size_t>(conditionParameters_[r.firstCondition + k])];
        bool ok = false;
        switch (c.mode) {
            case AnimatorConditionMode::If:
                ok = v != 0;
                break;
            case AnimatorConditionMode::IfNot:
                ok = v == 0;
                break;
            case AnimatorConditionMode::Greater:
                ok = v > c.threshold;
                break;
            case AnimatorConditionMode::Less:
                ok = v < c.threshold;
                break;
            case AnimatorConditionMode::Equals:
                // Int parameters hold whole numbers, so the threshold is rounded to one as well:
                // 1.6 tests for 2. Greater and Less use it unrounded.
                ok = v == std::round(c.threshold);
                break;
            case AnimatorConditionMode::NotEqual:
                ok = v != std::round(c.threshold);
                break;
        }
        if (!ok) return false;
    }
    return true;
}

// Both ends are in plays, not seconds. Going from 0.8 to 1.3 in a looping state looks at plays 0
// and 1, so a mark at 0.1 fires as 1.1. A non-looping state only has play 0, though its time runs
// on. Standing still or playing backwards tells nothing.
void Animator::FireEvents(float from, float to) {
    const AnimatorState& s = bound_->states[static_cast<size_t>(state_)];
    if (s.events.empty() || !(to > from) || onAnimationEvent.ListenerCount() == 0) return;
    // Names are copied out before any listener runs, because a listener may swap the controller
    // and release the one that owns the marks.
    std::vector<std::string> passed;
    // Half-open spans [from, to) tile the play without telling a mark twice.
    const int first = s.loop ? static_cast<int>(std::floor(from)) : 0;
    const int last = s.loop ? std::min(static_cast<int>(std::floor(to)), first + kMaxPlaysPerFrame) : 0;
    for (int play = first; play <= last; ++play)
        for (const AnimationEventMark& e : s.events) {
            const float at = static_cast<float>(play) + e.normalizedTime;
            if (from <= at && at < to) passed.push_back(e.name);
        }
    for (const std::string& name : passed) onAnimationEvent.Invoke(name);
}

void Animator::Update() {
    if (!Bound()) return;
    const float dt = Clock().deltaTime;
    if (!(dt > 0)) return;  // game time stands still
    const AnimatorState& s = bound_->states[static_cast<size_t>(state_)];
    const float rate = speed * s.speed;
    const float before = stateTime_;
    // Play at a negative rate stops at the start of the state, and a non-finite rate counts as
    // standing still. With speed 2, state speed 0.5 and dt 0.02, time advances 0.02 seconds.
    stateTime_ = std::max(0.0f, stateTime_ + (std::isfinite(rate) ? rate : 0.0f) * dt);
    FireEvents(before / s.length, stateTime_ / s.length);
    // Listeners may also have called Play(), so the code below reads state_ afresh and must not
    // use the reference s, which may belong to a released controller.
    if (!Bound()) return;  // a listener may have changed the controller
    // Nothing a transition tests has changed since none was found to hold, and no transition
    // waits on time here: none can hold now either.
    if (settled_ && !timedFrom_[static_cast<size_t>(state_)]) return;

    // Pass 0 tries the transitions from any state, pass 1 those that start at the current one.
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t k = 0; k < transitions_.size(); ++k) {
            const AnimatorTransition& t = bound_->transitions[k];
            const ResolvedTransition& r = transitions_[k];
            if (pass == 0 ? r.from >= 0 : r.from != state_) continue;
            const int target = r.to;
            // Without this, a transition from any state would restart its own target on each frame
            // its conditions still hold. Pass 1 has no such guard, so a transition written from a
            // state to itself is allowed.
            if (pass == 0 && target == state_ && !t.canTransitionToSelf) continue;
            if (!Holds(t, r)) continue;
            // Only triggers tested by the transition taken are cleared; others stay set for later.
            // Writing values_ directly is enough, as Enter() clears settled_.
            for (size_t c = 0; c < t.conditions.size(); ++c) {
                const auto i = static_cast<size_t>(conditionParameters_[r.firstCondition + c]);
                if (bound_->parameters[i].type == AnimatorParameterType::Trigger) values_[i] = 0;
            }
            Enter(target, 0);
            return;
        }
    }
    settled_ = true;
}

}  // namespace velmora
