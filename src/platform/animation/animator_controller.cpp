// Checking a controller's data before an animator runs it.
#include "animator_controller.h"

#include <cmath>

namespace velmora {
namespace {

// Vets a controller before it runs and looks up its states and parameters by name. Check() goes
// through parameters, states, the default state and then transitions, returning the first problem
// as text, and uses Allowed() to match each condition's mode to its parameter's type. The animator
// leans on this: it indexes with lookup results and divides by state lengths without testing them
// again.
bool Allowed(AnimatorParameterType type, AnimatorConditionMode mode) {
    using M = AnimatorConditionMode;
    switch (type) {
        case AnimatorParameterType::Bool:
        case AnimatorParameterType::Trigger:
            return mode == M::If || mode == M::IfNot;
        case AnimatorParameterType::Float:
            return mode == M::Greater || mode == M::Less;
        case AnimatorParameterType::Int:
            return mode == M::Greater || mode == M::Less || mode == M::Equals || mode == M::NotEqual;
    }
    return false;
}

}  // namespace

// A linear search that returns the first match, which Check() relies on to find duplicates.
int AnimatorController::FindState(std::string_view name) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return static_cast<int>(i);
    return -1;
}

int AnimatorController::FindParameter(std::string_view name) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == name) return static_cast<int>(i);
    return -1;
}

// An empty string means usable. The states test comes first because an empty defaultState makes
// the animator start at index 0, which must exist.
std::string AnimatorController::Check() const {
    if (states.empty()) return "it has no states";
    for (size_t i = 0; i < parameters.size(); ++i) {
        const AnimatorParameter& p = parameters[i];
        if (p.name.empty()) return "a parameter has no name";
        // The lookup returns the first index with that name, so a mismatch means an earlier entry
        // has it: for names a, b, a, index 2 finds 0.
        if (FindParameter(p.name) != static_cast<int>(i)) return "parameter '" + p.name + "' is named twice";
        if (!std::isfinite(p.defaultValue)) return "parameter '" + p.name + "' has a non-finite default";
    }
    for (size_t i = 0; i < states.size(); ++i) {
        const AnimatorState& s = states[i];
        if (s.name.empty()) return "a state has no name";
        if (FindState(s.name) != static_cast<int>(i)) return "state '" + s.name + "' is named twice";
        // Negating the comparison also rejects NaN, for which every ordering test is false.
        if (!(s.length > 0) || !std::isfinite(s.length))
            return "state '" + s.name + "' needs a length above 0";
        if (!std::isfinite(s.speed)) return "state '" + s.name + "' has a non-finite speed";
        for (const AnimationEventMark& e : s.events)
            if (!(e.normalizedTime >= 0 && e.normalizedTime <= 1))
                return "an event of state '" + s.name + "' lies outside 0..1";
    }
    if (!defaultState.empty() && FindState(defaultState) < 0)
        return "default state '" + defaultState + "' does not exist";
    for (const AnimatorTransition& t : transitions) {
        const std::string what =
            "transition '" + (t.from.empty() ? std::string("*") : t.from) + "' -> '" + t.to + "'";
        if (!t.from.empty() && FindState(t.from) < 0)
            return what + " starts from a state that does not exist";
        if (FindState(t.to) < 0) return what + " leads to a state that does not exist";
        // Exit times above 1 are valid and count whole plays.
        if (t.hasExitTime && !(t.exitTime >= 0 && std::isfinite(t.exitTime)))
            return what + " has a bad exit time";
        for (const AnimatorCondition& c : t.conditions) {
            const int p = FindParameter(c.parameter);
            if (p < 0) return what + " tests parameter '" + c.parameter + "', which does not exist";
            if (!Allowed(parameters[static_cast<size_t>(p)].type, c.mode))
                return what + " tests parameter '" + c.parameter + "' in a way its type does not allow";
            // Thresholds must be finite even for If and IfNot, which don't read them.
            if (!std::isfinite(c.threshold)) return what + " has a non-finite threshold";
        }
    }
    return {};
}

}  // namespace velmora
