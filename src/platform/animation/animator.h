// The animator: runs an animation controller on an object, with parameters the game sets by name.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "animator_controller.h"
#include "platform/core/component.h"
#include "platform/core/event.h"

namespace velmora {

struct AnimatorStateInfo {
    std::string name;  // empty when the animator runs no controller
    int nameHash = 0;  // Animator::StringToHash(name)
    // 0 on entering the state, 1 at the end of one play; it keeps counting after that (its whole
    // part is the number of plays completed), for looping and non-looping states alike.
    float normalizedTime = 0;
    float length = 0;  // seconds of one play
    bool loop = false;
    float speed = 1;  // the state's own speed
    bool IsName(std::string_view n) const { return !name.empty() && name == n; }
};

// Plays in game time (it stands still at time scale 0), once per frame in Update, at `speed` times
// each state's own speed. A parameter that does not exist, or is set as the wrong type, is logged
// once per name and left alone.
class Animator final : public Component {
  public:
    // The controller to run (scene data); switching to another one starts it afresh.
    std::shared_ptr<const AnimatorController> controller;
    float speed = 1;
    // The name of each event mark that play passes, in order.
    Event<std::string> onAnimationEvent;

    static int StringToHash(std::string_view name);

    void SetInteger(std::string_view name, int value);
    int GetInteger(std::string_view name) const;
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;
    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;  // also reads a trigger: set and not yet used
    // Sets a trigger until a transition uses it (or ResetTrigger).
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    bool HasParameter(std::string_view name) const;

    // The state playing on `layer`; only layer 0 exists.
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    // Jumps to a state by name, at a normalised time.
    void Play(std::string_view stateName, int layer = 0, float normalizedTime = 0);
    // Parameters back to their defaults, the default state from its start.
    void Rebind();

    void Update() override;

  private:
    // The controller in use, after checking it; null when there is none or it is unusable.
    const AnimatorController* Bound() const;
    // The parameter `name` of `type` (a trigger also answers for a bool read); -1, logged, otherwise.
    int Parameter(std::string_view name, AnimatorParameterType type, bool readingBool = false) const;
    void Warn(const std::string& key, const std::string& message) const;
    void Enter(int state, float normalizedTime);
    // A transition with its state and parameter names looked up once, when the controller is bound.
    struct ResolvedTransition {
        int from = -1;  // -1: from any state
        int to = 0;
        size_t firstCondition = 0;  // into conditionParameters_
    };
    bool Holds(const AnimatorTransition& t, const ResolvedTransition& r) const;
    // Sets parameter `parameter` to `value`; a change unsettles the transitions.
    void Write(int parameter, float value);
    void FireEvents(float from, float to);

    mutable const AnimatorController* bound_ = nullptr;
    mutable std::shared_ptr<const AnimatorController> keep_;  // keeps bound_ alive
    mutable bool usable_ = false;
    mutable std::vector<float> values_;
    mutable std::vector<ResolvedTransition> transitions_;  // one per transition of the controller
    mutable std::vector<int> conditionParameters_;         // the parameter of each condition, in order
    mutable std::vector<bool> timedFrom_;  // per state: a transition from it, or from any, has an exit time
    // No transition held at the last try, and neither the state nor a parameter has changed since.
    mutable bool settled_ = false;
    mutable int state_ = 0;
    mutable float stateTime_ = 0;  // seconds played in the current state, at its speed
    mutable std::vector<std::string> warned_;
};

}  // namespace velmora
