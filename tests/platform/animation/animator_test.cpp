// The animator: parameters by name, the enemies' state machine, normalised time, triggers, events.
#include "platform/animation/animator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace velmora {
namespace {

// Plays one enemy's state machine inside a real engine, frame by frame, and checks what the
// animator reports. The fixture gives each of its tests a fresh engine and animator, while the
// parsed controller is built once and shared. A test sets parameters, runs frames, then reads the
// state name, the normalised time or the recorded events; a parameter changes the state only when
// a frame runs, whereas Play acts at once. The same JSON text also feeds the last parser test.
constexpr float kFrame = 1.0f / 60;

// A zombie as a scene would describe it: "AnimState" 0 idle, 1 walk, 2 run, 3 attack, the "Attack"
// trigger, a death that ends in a held pose, and footstep marks on the walk.
constexpr const char* kZombie = R"({
  "parameters": [
    {"name": "AnimState", "type": "int", "default": 0},
    {"name": "Attack", "type": "trigger"},
    {"name": "Dead", "type": "bool"},
    {"name": "Blend", "type": "float", "default": 0.5}
  ],
  "defaultState": "idle",
  "states": [
    {"name": "idle", "length": 2.0},
    {"name": "walk", "length": 1.0, "events": [{"time": 0.25, "name": "StepL"}, {"time": 0.75, "name": "StepR"}]},
    {"name": "run", "length": 0.5, "speed": 2},
    {"name": "attack", "length": 0.8, "loop": false, "events": [{"time": 0.5, "name": "Hit"}]},
    {"name": "die", "length": 1.5, "loop": false}
  ],
  "transitions": [
    {"from": "*", "to": "die", "conditions": [{"parameter": "Dead", "mode": "if"}]},
    {"from": "*", "to": "attack", "conditions": [{"parameter": "Attack", "mode": "if"}, {"parameter": "Dead", "mode": "ifNot"}],
     "canTransitionToSelf": true},
    {"from": "*", "to": "idle", "conditions": [{"parameter": "AnimState", "mode": "equals", "threshold": 0},
                                               {"parameter": "Dead", "mode": "ifNot"}]},
    {"from": "*", "to": "walk", "conditions": [{"parameter": "AnimState", "mode": "equals", "threshold": 1},
                                               {"parameter": "Dead", "mode": "ifNot"}]},
    {"from": "*", "to": "run", "conditions": [{"parameter": "AnimState", "mode": "equals", "threshold": 2},
                                              {"parameter": "Dead", "mode": "ifNot"}]},
    {"from": "attack", "to": "idle", "exitTime": 1.0}
  ]
})";

// The static runs the lambda on the first call only, so the text is parsed once for all fixtures.
// If parsing fails, the failure is recorded with its message and value_or supplies an empty
// controller instead of reading an empty result. The controller is const because the tests share
// it.
std::shared_ptr<const AnimatorController> Zombie() {
    static const auto c = [] {
        std::string error;
        auto parsed = AnimatorController::Parse(kZombie, &error);
        EXPECT_TRUE(parsed) << error;
        return std::make_shared<const AnimatorController>(parsed.value_or(AnimatorController{}));
    }();
    return c;
}

// The engine owns the object that carries the animator, so the plain pointer is valid only while
// the engine lives.
class AnimatorTest : public ::testing::Test {
  protected:
    AnimatorTest() {
        Debug::SetConsoleEnabled(false);
        animator = engine
                       .Instantiate([](Engine& e) {
                           GameObject* o = e.CreateObject("zombie");
                           o->AddComponent<Animator>()->controller = Zombie();
                           return o;
                       })
                       ->GetComponent<Animator>();
        animator->onAnimationEvent.AddListener([this](const std::string& name) { events.push_back(name); });
    }
    // The console switch is static and outlives the fixture, so it is turned on again for later
    // tests.
    ~AnimatorTest() override { Debug::SetConsoleEnabled(true); }

    // Turns seconds into whole frames of 1/60 s: 0.35 gives 21. Rounding matters because the float
    // product may land slightly below the whole number, and a plain cast would then drop a frame.
    void Run(float seconds) {
        for (int i = 0; i < static_cast<int>(std::lround(seconds * 60)); ++i) engine.Frame(kFrame);
    }
    std::string State() const { return animator->GetCurrentAnimatorStateInfo(0).name; }
    float Time() const { return animator->GetCurrentAnimatorStateInfo(0).normalizedTime; }

    Engine engine;
    Animator* animator = nullptr;
    std::vector<std::string> events;
};

// No frame runs here, so no transition can use up the trigger; it stays set until ResetTrigger.
// GetBool reads triggers as well as bools.
TEST_F(AnimatorTest, ParametersStartAtTheirDefaultsAndHoldWhatIsSet) {
    EXPECT_EQ(animator->GetInteger("AnimState"), 0);
    EXPECT_FLOAT_EQ(animator->GetFloat("Blend"), 0.5f);
    EXPECT_FALSE(animator->GetBool("Dead"));
    EXPECT_FALSE(animator->GetBool("Attack"));
    animator->SetInteger("AnimState", 2);
    animator->SetFloat("Blend", -3.25f);
    animator->SetBool("Dead", true);
    animator->SetTrigger("Attack");
    EXPECT_EQ(animator->GetInteger("AnimState"), 2);
    EXPECT_FLOAT_EQ(animator->GetFloat("Blend"), -3.25f);
    EXPECT_TRUE(animator->GetBool("Dead"));
    EXPECT_TRUE(animator->GetBool("Attack"));
    animator->ResetTrigger("Attack");
    EXPECT_FALSE(animator->GetBool("Attack"));
    EXPECT_TRUE(animator->HasParameter("Blend"));
    EXPECT_FALSE(animator->HasParameter("blend"));
}

TEST_F(AnimatorTest, AMissingOrMistypedParameterIsLoggedOnceAndLeftAlone) {
    Debug::LogCapture log;
    for (int i = 0; i < 3; ++i) {
        animator->SetInteger("Speed", 4);
        animator->SetFloat("AnimState", 1.5f);  // an int, not a float
    }
    EXPECT_EQ(animator->GetInteger("Speed"), 0);
    EXPECT_EQ(animator->GetInteger("AnimState"), 0);
    EXPECT_EQ(log.Count("Animator on 'zombie': parameter 'Speed' does not exist"), 1);
    EXPECT_EQ(log.Count("Animator on 'zombie': parameter 'AnimState' is a int, not a float"), 1);
}

struct AnimStateCase {
    int animState;
    const char* state;
};

class AnimatorStateTest : public AnimatorTest, public ::testing::WithParamInterface<AnimStateCase> {};

TEST_P(AnimatorStateTest, TheIntegerAnimStatePicksTheState) {
    animator->SetInteger("AnimState", GetParam().animState);
    engine.Frame(kFrame);
    EXPECT_EQ(State(), GetParam().state);
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).nameHash, Animator::StringToHash(GetParam().state));
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName(GetParam().state));
}

// Values 3 and 7 match none of the thresholds 0, 1 and 2, and no trigger is set, so the machine
// stays in idle. The number becomes part of the test name, which must be unique and cannot hold a
// minus sign, so new cases need distinct, non-negative values.
INSTANTIATE_TEST_SUITE_P(
    AnimatorStates, AnimatorStateTest,
    ::testing::Values(AnimStateCase{0, "idle"}, AnimStateCase{1, "walk"}, AnimStateCase{2, "run"},
                      AnimStateCase{3, "idle"},  // 3 is the attack pose, entered by the trigger
                      AnimStateCase{7, "idle"}),
    [](const auto& info) { return "AnimState" + std::to_string(info.param.animState); });

TEST_F(AnimatorTest, NormalisedTimeCountsPlaysOfTheStateInGameTime) {
    EXPECT_EQ(State(), "idle");
    Run(1);
    EXPECT_NEAR(Time(), 0.5f, 0.01f);  // idle is 2 s long
    animator->SetInteger("AnimState", 1);
    // The frame that takes the transition leaves the new state at 0; its time starts to count with
    // the next frame.
    engine.Frame(kFrame);
    EXPECT_EQ(State(), "walk");
    EXPECT_FLOAT_EQ(Time(), 0);
    Run(1.5f);
    // Staying in a state does not restart it, and the count runs on past one play.
    EXPECT_NEAR(Time(), 1.5f, 0.02f);
    // The animator's speed scales playback: 0.5 s at speed 2 adds one play of the 1 s walk, from
    // 1.5 to 2.5.
    animator->speed = 2;
    Run(0.5f);
    EXPECT_NEAR(Time(), 2.5f, 0.02f);
    engine.time.timeScale = 0;
    Run(1);
    EXPECT_NEAR(Time(), 2.5f, 0.02f);
    engine.time.timeScale = 1;
    animator->speed = 1;
    animator->SetInteger("AnimState", 2);
    // This frame only enters run. The 15 frames after it each add 1/60 * 2 / 0.5 = 1/15, which
    // makes 1.0; one frame more or less would miss by 0.067 and exceed the tolerance.
    engine.Frame(kFrame);
    Run(0.25f);
    EXPECT_NEAR(Time(), 1.0f, 0.05f);  // run: 0.5 s long at its own speed 2
}

TEST_F(AnimatorTest, TheAttackTriggerIsUsedOnceAndTheAttackEndsInIdle) {
    // With 3, none of the idle, walk and run transitions match. Left at 0, the transition from any
    // state to idle would cut the attack short on the next frame.
    animator->SetInteger("AnimState", 3);
    animator->SetTrigger("Attack");
    engine.Frame(kFrame);
    EXPECT_EQ(State(), "attack");
    EXPECT_FALSE(animator->GetBool("Attack"));  // used up by the transition
    Run(0.5f);
    EXPECT_EQ(State(), "attack");
    EXPECT_GT(Time(), 0.6f);
    EXPECT_LT(Time(), 0.7f);
    // The attack has now run 0.85 s, about 1.06 plays, so its exit time of 1.0 has passed and the
    // transition without conditions leads to idle.
    Run(0.35f);  // past its 0.8 s
    EXPECT_EQ(State(), "idle");
    Run(1);
    EXPECT_EQ(State(), "idle");  // not attacking again without a new trigger

    // A trigger set and reset before the animator looks at it is never taken.
    animator->SetTrigger("Attack");
    animator->ResetTrigger("Attack");
    engine.Frame(kFrame);
    EXPECT_EQ(State(), "idle");
    // A second attack while attacking starts it over.
    animator->SetTrigger("Attack");
    engine.Frame(kFrame);
    // 18 frames bring the attack to about 0.375. The new trigger can restart it only because that
    // transition sets canTransitionToSelf; otherwise the time would run on past 0.375.
    Run(0.3f);
    animator->SetTrigger("Attack");
    engine.Frame(kFrame);
    EXPECT_EQ(State(), "attack");
    EXPECT_LT(Time(), 0.05f);
}

TEST_F(AnimatorTest, DeathWinsOverEveryOtherStateAndIsHeld) {
    animator->SetInteger("AnimState", 2);
    engine.Frame(kFrame);
    animator->SetBool("Dead", true);
    engine.Frame(kFrame);
    EXPECT_EQ(State(), "die");
    animator->SetTrigger("Attack");  // the dead do not attack, and "die" does not go to itself
    // "Dead" stays true, so the transition to die matches on every frame, yet without
    // canTransitionToSelf it must not restart the state. 3 s of a 1.5 s state give about 2.0: the
    // time counts past one play even without looping.
    Run(3);
    EXPECT_EQ(State(), "die");
    EXPECT_GT(Time(), 1.9f);
    EXPECT_FALSE(animator->GetCurrentAnimatorStateInfo(0).loop);
}

TEST_F(AnimatorTest, EventMarksAreToldOncePerPlay) {
    // Mark times are fractions of a play, so two seconds of the 1 s walk pass them at 0.25, 0.75,
    // 1.25 and 1.75.
    animator->SetInteger("AnimState", 1);
    engine.Frame(kFrame);
    Run(2.0f);  // two plays of the 1 s walk
    EXPECT_EQ(events, (std::vector<std::string>{"StepL", "StepR", "StepL", "StepR"}));
    events.clear();
    // A long frame still tells every mark it passes, in order.
    engine.Frame(1.0f / 4);
    // Four frames of 0.25 s cover one play, and each mark lies on or near a frame boundary.
    // Whichever frame it falls into after rounding, it must be told once.
    engine.Frame(1.0f / 4);
    engine.Frame(1.0f / 4);
    engine.Frame(1.0f / 4);
    EXPECT_EQ(events, (std::vector<std::string>{"StepL", "StepR"}));
    events.clear();
    // A non-looping state tells its marks on its one play only. (An attack sets "AnimState" 3 first,
    // or the walk would take over again at once.)
    animator->SetInteger("AnimState", 3);
    animator->SetTrigger("Attack");
    engine.Frame(kFrame);
    Run(3);
    EXPECT_EQ(events, (std::vector<std::string>{"Hit"}));
}

// No frame runs in this test: Play and Rebind change the state at once. A failed Play leaves the
// current state as it was.
TEST_F(AnimatorTest, PlayJumpsToAStateAndOnlyLayerZeroExists) {
    Debug::LogCapture log;
    animator->Play("die", 0, 0.5f);
    EXPECT_EQ(State(), "die");
    EXPECT_FLOAT_EQ(Time(), 0.5f);
    animator->Play("fly");
    EXPECT_EQ(State(), "die");
    EXPECT_TRUE(log.Contains("state 'fly' does not exist"));
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(1).name.empty());
    EXPECT_TRUE(log.Contains("only layer 0 exists"));
    animator->Rebind();
    EXPECT_EQ(State(), "idle");
    EXPECT_FLOAT_EQ(animator->GetFloat("Blend"), 0.5f);
}

TEST_F(AnimatorTest, ASwitchedOffAnimatorDoesNotPlay) {
    Run(0.5f);
    const float at = Time();
    animator->SetEnabled(false);
    Run(1);
    EXPECT_FLOAT_EQ(Time(), at);
}

// Stands outside the fixture, which assigns a controller to its animator. The inner block destroys
// the engine while the log capture is still open.
TEST(AnimatorWithoutController, AnswersDefaultsAndSaysSo) {
    Debug::SetConsoleEnabled(false);
    Debug::LogCapture log;
    {
        Engine engine;
        auto* a = engine.CreateObject("cam")->AddComponent<Animator>();
        a->SetInteger("AnimState", 1);
        EXPECT_EQ(a->GetInteger("AnimState"), 0);
        const AnimatorStateInfo info = a->GetCurrentAnimatorStateInfo(0);
        EXPECT_TRUE(info.name.empty());
        EXPECT_FLOAT_EQ(info.normalizedTime, 0);
        engine.Frame(kFrame);

        // Built by hand, this controller never goes through Parse, so the animator itself has to
        // check it. Assigning it after frames without a controller shows that the change is
        // noticed and gets its own message.
        auto broken = std::make_shared<AnimatorController>();
        broken->states.push_back({"only", 0, true, 1, {}});  // a state with no length
        a->controller = broken;
        EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).name.empty());
    }
    EXPECT_TRUE(log.Contains("no usable controller"));
    EXPECT_TRUE(log.Contains("its controller is unusable: state 'only' needs a length above 0"));
    Debug::SetConsoleEnabled(true);
}

// The name becomes the test's suffix, so it must be unique and free of spaces and punctuation;
// error is a part of the expected message, not the whole.
struct BadController {
    const char* name;
    const char* json;
    const char* error;
};

class AnimatorControllerParseTest : public ::testing::TestWithParam<BadController> {};

TEST_P(AnimatorControllerParseTest, RefusesWhatIsNotAController) {
    std::string error;
    EXPECT_FALSE(AnimatorController::Parse(GetParam().json, &error));
    EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
}

// A case aimed at a later check needs valid parts around its mistake, so the transition cases
// still declare state "a" with a length. 1e300 is valid JSON but beyond a float's limit of about
// 3.4e38, and is refused with the same words as a length of 0.
INSTANTIATE_TEST_SUITE_P(
    AnimatorControllerParses, AnimatorControllerParseTest,
    ::testing::Values(
        BadController{"NotJson", "{states: [", "not valid JSON"},
        BadController{"NotAnObject", "[1, 2]", "must be a JSON object"},
        BadController{"NoStates", "{}", "no states"},
        BadController{"StatesNotAList", R"({"states": 3})", "states: must be a list"},
        BadController{"StateWithoutLength", R"({"states": [{"name": "idle"}]})",
                      "states[0]: needs \"length\""},
        BadController{"LengthNotANumber", R"({"states": [{"name": "idle", "length": "2"}]})",
                      "must be a number"},
        BadController{"ZeroLength", R"({"states": [{"name": "idle", "length": 0}]})", "length above 0"},
        BadController{"HugeLength", R"({"states": [{"name": "idle", "length": 1e300}]})", "length above 0"},
        BadController{"TwoStatesOneName",
                      R"({"states": [{"name": "a", "length": 1}, {"name": "a", "length": 1}]})",
                      "named twice"},
        BadController{
            "UnknownType",
            R"({"parameters": [{"name": "x", "type": "vector"}], "states": [{"name": "a", "length": 1}]})",
            "unknown type \"vector\""},
        BadController{"ToNowhere",
                      R"({"states": [{"name": "a", "length": 1}], "transitions": [{"to": "b"}]})",
                      "leads to a state that does not exist"},
        BadController{
            "UnknownParameter",
            R"({"states": [{"name": "a", "length": 1}], "transitions": [{"to": "a", "conditions": [{"parameter": "p", "mode": "if"}]}]})",
            "'p', which does not exist"},
        BadController{
            "UnknownMode",
            R"({"parameters": [{"name": "p", "type": "bool"}], "states": [{"name": "a", "length": 1}], "transitions": [{"to": "a", "conditions": [{"parameter": "p", "mode": "maybe"}]}]})",
            "unknown mode \"maybe\""},
        BadController{
            "EqualsOnAFloat",
            R"({"parameters": [{"name": "p", "type": "float"}], "states": [{"name": "a", "length": 1}], "transitions": [{"to": "a", "conditions": [{"parameter": "p", "mode": "equals"}]}]})",
            "in a way its type does not allow"},
        BadController{"EventOutsideThePlay",
                      R"({"states": [{"name": "a", "length": 1, "events": [{"time": 1.5, "name": "x"}]}]})",
                      "outside 0..1"},
        BadController{"MissingDefaultState",
                      R"({"defaultState": "b", "states": [{"name": "a", "length": 1}]})",
                      "default state 'b' does not exist"}),
    [](const auto& info) { return std::string(info.param.name); });

// The indices follow the order of entries in kZombie, so moving or adding one there means changing
// them here.
TEST(AnimatorControllerParse, ReadsEveryPartOfAController) {
    std::string error;
    const auto c = AnimatorController::Parse(kZombie, &error);
    ASSERT_TRUE(c) << error;
    ASSERT_EQ(c->parameters.size(), 4u);
    EXPECT_EQ(c->parameters[1].type, AnimatorParameterType::Trigger);
    EXPECT_FLOAT_EQ(c->parameters[3].defaultValue, 0.5f);
    ASSERT_EQ(c->states.size(), 5u);
    EXPECT_FALSE(c->states[3].loop);
    EXPECT_FLOAT_EQ(c->states[2].speed, 2);
    ASSERT_EQ(c->states[1].events.size(), 2u);
    EXPECT_EQ(c->states[1].events[1].name, "StepR");
    ASSERT_EQ(c->transitions.size(), 6u);
    // The "*" of the JSON is stored as an empty from, which stands for any state.
    EXPECT_TRUE(c->transitions[0].from.empty());
    EXPECT_TRUE(c->transitions[1].canTransitionToSelf);
    EXPECT_EQ(c->transitions[2].conditions[0].mode, AnimatorConditionMode::Equals);
    EXPECT_EQ(c->transitions[5].from, "attack");
    EXPECT_TRUE(c->transitions[5].hasExitTime);
    EXPECT_FALSE(c->transitions[4].hasExitTime);
}

}  // namespace
}  // namespace velmora
