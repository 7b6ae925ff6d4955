// An animation controller as plain data: parameters, timed states and the transitions between them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

enum class AnimatorParameterType { Float, Int, Bool, Trigger };

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Float;
    float defaultValue = 0;  // a bool or trigger is set when non-zero; an int takes the whole part
};

// How a condition tests its parameter: If / IfNot for bools and triggers, Greater / Less for
// floats and ints, Equals / NotEqual for ints.
enum class AnimatorConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimatorCondition {
    std::string parameter;
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    float threshold = 0;
};

// A named moment of a state, told to Animator::onAnimationEvent each time play passes it.
struct AnimationEventMark {
    float normalizedTime = 0;  // 0..1 within one play of the state
    std::string name;
};

struct AnimatorState {
    std::string name;
    float length = 1;  // seconds of one play at speed 1 [Limit: > 0]
    bool loop = true;
    float speed = 1;  // times the animator's own speed
    std::vector<AnimationEventMark> events;
};

// Taken when every condition holds (and, with an exit time, once the state has played that far);
// triggers it tests are used up. Transitions from any state are tried first, then those of the
// current state, each in order; one transition at most per frame.
struct AnimatorTransition {
    std::string from;  // empty: from any state
    std::string to;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1;                // normalised time; below 1 on a looping state, the point in each play
    bool canTransitionToSelf = false;  // for a transition from any state into the current one
};

struct AnimatorController {
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    std::string defaultState;  // empty: the first state

    // Empty when usable, else what is wrong with it.
    std::string Check() const;
    int FindState(std::string_view name) const;      // -1 when absent
    int FindParameter(std::string_view name) const;  // -1 when absent

    // Reads a controller from JSON text (an asset file):
    //   {"parameters": [{"name": "AnimState", "type": "int", "default": 0}, {"name": "Attack", "type":
    //   "trigger"}],
    //    "defaultState": "idle",
    //    "states": [{"name": "idle", "length": 2, "loop": true, "speed": 1,
    //                "events": [{"time": 0.5, "name": "Step"}]}],
    //    "transitions": [{"from": "*", "to": "walk", "conditions": [{"parameter": "AnimState",
    //                     "mode": "equals", "threshold": 1}]}, {"from": "attack", "to": "idle", "exitTime":
    //                     1}]}
    // Types are "float", "int", "bool", "trigger"; modes "if", "ifNot", "greater", "less", "equals",
    // "notEqual"; "from": "*" (or no "from") is any state; an "exitTime" gives the transition an exit
    // time. Nothing when the text is not such a controller (`error` says where).
    static std::optional<AnimatorController> Parse(std::string_view json, std::string* error = nullptr);
};

}  // namespace velmora
