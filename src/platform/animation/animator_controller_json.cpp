// Reading an animation controller from its JSON asset.
#include <nlohmann/json.hpp>

#include "animator_controller.h"

namespace velmora {
namespace {

using Json = nlohmann::json;

// Collects the first problem and says where it was.
struct Reader {
    // Doubles as the failure flag: List() returns null for both a missing and a malformed list, so
    // callers look here to tell them apart.
    std::string error;

    // Returns false in every case, so a reader can report and fail in one return statement. Later
    // problems don't replace the first.
    bool Fail(const std::string& where, const std::string& what) {
        if (error.empty()) error = where + ": " + what;
        return false;
    }
    // A missing optional key succeeds and leaves out untouched, so the default in the target
    // struct stands. A key that is present must have the right type, even when optional; null is
    // not accepted as absent.
    bool Number(const Json& o, const char* key, float& out, const std::string& where, bool required) {
        if (!o.contains(key)) return required ? Fail(where, std::string("needs \"") + key + "\"") : true;
        const Json& v = o[key];
        if (!v.is_number()) return Fail(where, std::string("\"") + key + "\" must be a number");
        out = v.get<float>();
        return true;
    }
    bool Text(const Json& o, const char* key, std::string& out, const std::string& where, bool required) {
        if (!o.contains(key)) return required ? Fail(where, std::string("needs \"") + key + "\"") : true;
        const Json& v = o[key];
        if (!v.is_string()) return Fail(where, std::string("\"") + key + "\" must be a string");
        out = v.get<std::string>();
        return true;
    }
    bool Flag(const Json& o, const char* key, bool& out, const std::string& where) {
        if (!o.contains(key)) return true;
        const Json& v = o[key];
        if (!v.is_boolean()) return Fail(where, std::string("\"") + key + "\" must be true or false");
        out = v.get<bool>();
        return true;
    }
    // The pointer refers into the parsed document and is valid only while that lives. The
    // contains() test must come first, since indexing a const JSON object with a missing key is
    // undefined.
    const Json* List(const Json& o, const char* key) {
        if (!o.contains(key)) return nullptr;
        if (!o[key].is_array()) {
            Fail(key, "must be a list");
            return nullptr;
        }
        return &o[key];
    }
};

// Names match exactly, case included; on an unknown one out keeps its value and the caller words
// the error.
bool ParseType(const std::string& s, AnimatorParameterType& out) {
    if (s == "float")
        out = AnimatorParameterType::Float;
    else if (s == "int")
        out = AnimatorParameterType::Int;
    else if (s == "bool")
        out = AnimatorParameterType::Bool;
    else if (s == "trigger")
        out = AnimatorParameterType::Trigger;
    else
        return false;
    return true;
}

bool ParseMode(const std::string& s, AnimatorConditionMode& out) {
    using M = AnimatorConditionMode;
    if (s == "if")
        out = M::If;
    else if (s == "ifNot")
        out = M::IfNot;
    else if (s == "greater")
        out = M::Greater;
    else if (s == "less")
        out = M::Less;
    else if (s == "equals")
        out = M::Equals;
    else if (s == "notEqual")
        out = M::NotEqual;
    else
        return false;
    return true;
}

}  // namespace

// Works in three stages: JSON syntax, the shape of each field with its path in the message, then
// Check() for rules that span entries, such as names that must exist. The result is a complete,
// checked controller or nothing. On success error is not written, so callers should test the
// returned optional.
std::optional<AnimatorController> AnimatorController::Parse(std::string_view text, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<AnimatorController> {
        if (error) *error = why;
        return std::nullopt;
    };
    // With exceptions off, bad syntax gives a discarded value instead of throwing, which the next
    // line tests.
    const Json root = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (root.is_discarded()) return fail("not valid JSON");
    if (!root.is_object()) return fail("the controller must be a JSON object");

    Reader r;
    AnimatorController c;
    // A value here that is not a list skips the loop like a missing one, but leaves its message in
    // r.error to be picked up further down.
    if (const Json* list = r.List(root, "parameters")) {
        for (size_t i = 0; i < list->size(); ++i) {
            const Json& o = (*list)[i];
            const std::string where = "parameters[" + std::to_string(i) + "]";
            if (!o.is_object()) return fail(where + ": must be an object");
            AnimatorParameter p;
            std::string type;
            if (!r.Text(o, "name", p.name, where, true) || !r.Text(o, "type", type, where, true))
                return fail(r.error);
            if (!ParseType(type, p.type)) return fail(where + ": unknown type \"" + type + "\"");
            // A boolean default is accepted whatever the parameter's type, so true on an int
            // becomes 1. Numbers go through Number(), and the animator later reduces them to fit
            // the type.
            if (o.contains("default") && o["default"].is_boolean())
                p.defaultValue = o["default"].get<bool>() ? 1.0f : 0.0f;
            else if (!r.Number(o, "default", p.defaultValue, where, false))
                return fail(r.error);
            c.parameters.push_back(std::move(p));
        }
    }
    if (!r.Text(root, "defaultState", c.defaultState, "controller", false)) return fail(r.error);
    if (const Json* list = r.List(root, "states")) {
        for (size_t i = 0; i < list->size(); ++i) {
            const Json& o = (*list)[i];
            const std::string where = "states[" + std::to_string(i) + "]";
            if (!o.is_object()) return fail(where + ": must be an object");
            AnimatorState s;
            // The || chain stops at the first failure. Length must be given, while loop and speed
            // fall back to true and 1.
            if (!r.Text(o, "name", s.name, where, true) || !r.Number(o, "length", s.length, where, true) ||
                !r.Flag(o, "loop", s.loop, where) || !r.Number(o, "speed", s.speed, where, false))
                return fail(r.error);
            if (const Json* events = r.List(o, "events")) {
                for (size_t k = 0; k < events->size(); ++k) {
                    const Json& e = (*events)[k];
                    const std::string at = where + ".events[" + std::to_string(k) + "]";
                    if (!e.is_object()) return fail(at + ": must be an object");
                    AnimationEventMark mark;
                    if (!r.Number(e, "time", mark.normalizedTime, at, true) ||
                        !r.Text(e, "name", mark.name, at, true))
                        return fail(r.error);
                    s.events.push_back(std::move(mark));
                }
            }
            // Catches an "events" value that is not a list, which would otherwise pass as a state
            // without events.
            if (!r.error.empty()) return fail(r.error);
            c.states.push_back(std::move(s));
        }
    }
    if (const Json* list = r.List(root, "transitions")) {
        for (size_t i = 0; i < list->size(); ++i) {
            const Json& o = (*list)[i];
            const std::string where = "transitions[" + std::to_string(i) + "]";
            if (!o.is_object()) return fail(where + ": must be an object");
            AnimatorTransition t;
            if (!r.Text(o, "from", t.from, where, false) || !r.Text(o, "to", t.to, where, true) ||
                !r.Flag(o, "canTransitionToSelf", t.canTransitionToSelf, where))
                return fail(r.error);
            // "*" and a missing "from" both end up as the empty string, the form Check() and the
            // animator treat as any state.
            if (t.from == "*") t.from.clear();
            // The key's presence is what turns the exit time on, so "exitTime": 0 still makes a
            // timed transition, one that is satisfied from the start.
            if (o.contains("exitTime")) {
                t.hasExitTime = true;
                if (!r.Number(o, "exitTime", t.exitTime, where, true)) return fail(r.error);
            }
            if (const Json* conditions = r.List(o, "conditions")) {
                for (size_t k = 0; k < conditions->size(); ++k) {
                    const Json& e = (*conditions)[k];
                    const std::string at = where + ".conditions[" + std::to_string(k) + "]";
                    if (!e.is_object()) return fail(at + ": must be an object");
                    AnimatorCondition cond;
                    std::string mode;
                    // The threshold may be left out and is then 0, which suits "if" and "ifNot" as
                    // they don't use it.
                    if (!r.Text(e, "parameter", cond.parameter, at, true) ||
                        !r.Text(e, "mode", mode, at, true) ||
                        !r.Number(e, "threshold", cond.threshold, at, false))
                        return fail(r.error);
                    if (!ParseMode(mode, cond.mode)) return fail(at + ": unknown mode \"" + mode + "\"");
                    t.conditions.push_back(std::move(cond));
                }
            }
            if (!r.error.empty()) return fail(r.error);
            c.transitions.push_back(std::move(t));
        }
    }
    // Last chance to report a top-level list of the wrong type: "transitions": 5 ends here with
    // "transitions: must be a list" rather than loading with no transitions.
    if (!r.error.empty()) return fail(r.error);
    // A missing "states" list gets this far without complaint and is refused here, because Check()
    // requires at least one state.
    if (const std::string bad = c.Check(); !bad.empty()) return fail(bad);
    return c;
}

}  // namespace velmora
