// Routines: waits in game and real time, frames, conditions, children, and stopping with the owner.
#include "platform/core/routine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/routine_scheduler.h"

namespace velmora {
namespace {

// Drives routines on a Host component through an Engine stepped by hand, one sixtieth of a second
// per frame, so that waits end on frame numbers that can be worked out. A test hands a routine to
// StartCoroutine first and then steps frames, because the body does not run until a frame does.
// The routines leave their trail in Host's steps and frameOfEnd, which the test compares after a
// fixed number of frames. Tests of stopping and failing also ask the engine's scheduler how many
// routines remain.
constexpr float kFrame = 1.0f / 60;

struct Host : Component {
    std::vector<std::string> steps;
    // -1 is no frame number, so it marks a timed wait that has not ended yet.
    int frameOfEnd = -1;

    Routine WaitGameTime(float seconds) {
        steps.push_back("begin");
        co_await WaitForSeconds{seconds};
        steps.push_back("end");
        frameOfEnd = static_cast<int>(Clock().frameCount);
    }
    Routine WaitRealTime(float seconds) {
        co_await WaitForRealSeconds{seconds};
        frameOfEnd = static_cast<int>(Clock().frameCount);
    }
    Routine Child() {
        steps.push_back("child begin");
        co_await NextFrame{};
        steps.push_back("child end");
    }
    Routine InstantChild() {
        steps.push_back("instant");
        co_return;
    }
    // Child is awaited, not passed to StartCoroutine, so it runs as part of this routine and needs
    // no extra frame to begin.
    Routine Parent() {
        steps.push_back("parent begin");
        co_await Child();
        steps.push_back("parent end");
    }
    Routine ManyInstantChildren(int n) {
        for (int i = 0; i < n; ++i) co_await Empty();
        steps.push_back("all done");
    }
    // The co_return is what makes this a coroutine; it ends without ever suspending.
    static Routine Empty() { co_return; }
    Routine Until(const bool* flag) {
        // The lambda copies the pointer, not the bool, so a change made later by the test is seen.
        // The bool must outlive the wait.
        co_await WaitUntil{[flag] { return *flag; }};
        steps.push_back("condition met");
    }
    Routine UsesMissing() {
        Ref<GameObject> missing;
        steps.push_back("before");
        // Moves the failure into a later resume, so it does not happen in the routine's first run.
        co_await NextFrame{};
        missing->SetActive(true);
        steps.push_back("after");
    }
    Routine Forever() {
        for (;;) {
            steps.push_back("tick");
            co_await NextFrame{};
        }
    }
};

class RoutineTest : public ::testing::Test {
  protected:
    RoutineTest() {
        // The console switch is not part of the fixture, so the destructor has to turn it on again
        // for later tests.
        Debug::SetConsoleEnabled(false);
        object = engine.CreateObject("host");
        host = object->AddComponent<Host>();
    }
    ~RoutineTest() override { Debug::SetConsoleEnabled(true); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(kFrame);
    }
    Engine engine;
    GameObject* object = nullptr;
    Host* host = nullptr;
};

TEST_F(RoutineTest, ATenthOfASecondAtSixtyFramesEndsOnTheSixthFrame) {
    // 0.1 s at 1/60 s per frame is six steps, counted from the routine's first run and not from
    // this call.
    host->StartCoroutine(host->WaitGameTime(0.1f));
    Frames(1);
    EXPECT_EQ(host->steps, (std::vector<std::string>{"begin"}));  // first runs in the frame it was started
    Frames(6);
    EXPECT_EQ(host->frameOfEnd, 7);  // started in frame 1, six frames later
}

TEST_F(RoutineTest, GameTimeWaitsStandStillAtTimeScaleZeroButRealTimeWaitsDoNot) {
    auto* real = engine.CreateObject("real")->AddComponent<Host>();
    host->StartCoroutine(host->WaitGameTime(0.5f));
    real->StartCoroutine(real->WaitRealTime(0.5f));
    // Set before the first frame, so the game-time wait begins in frame 1 and gains nothing up to
    // frame 120.
    engine.time.timeScale = 0;
    Frames(120);
    EXPECT_EQ(host->frameOfEnd, -1);
    // Begun in frame 1, plus 0.5 s * 60 = 30 frames. Real time here is the step given to Frame,
    // not the wall clock.
    EXPECT_EQ(real->frameOfEnd, 31);
    engine.time.timeScale = 1;
    Frames(30);
    EXPECT_EQ(host->frameOfEnd, 150);  // 30 frames of game time after the time scale came back
}

TEST_F(RoutineTest, AnAwaitedRoutineRunsAtOnceAndItsCallerGoesOnWhenItEnds) {
    host->StartCoroutine(host->Parent());
    Frames(1);
    EXPECT_EQ(host->steps, (std::vector<std::string>{"parent begin", "child begin"}));
    Frames(1);
    EXPECT_EQ(host->steps,
              (std::vector<std::string>{"parent begin", "child begin", "child end", "parent end"}));
    EXPECT_EQ(engine.routines().Count(), 0);
}

TEST_F(RoutineTest, LongChainsOfInstantChildrenDoNotGrowTheStack) {
    // No child suspends, so all 100000 awaits complete inside one frame. If each return to the
    // caller nested another call, the stack would run out.
    host->StartCoroutine(host->ManyInstantChildren(100000));
    Frames(1);
    EXPECT_EQ(host->steps, (std::vector<std::string>{"all done"}));
}

TEST_F(RoutineTest, WaitUntilChecksOncePerFrame) {
    bool flag = false;
    host->StartCoroutine(host->Until(&flag));
    Frames(3);
    EXPECT_TRUE(host->steps.empty());
    flag = true;
    Frames(1);
    EXPECT_EQ(host->steps, (std::vector<std::string>{"condition met"}));
}

TEST_F(RoutineTest, SwitchingTheObjectOffStopsItsRoutines) {
    host->StartCoroutine(host->Forever());
    host->StartCoroutine(host->Parent());
    // Parent has ended by frame 2, so Forever is the routine still running when the object is
    // switched off.
    Frames(2);
    object->SetActive(false);
    EXPECT_EQ(engine.routines().CountOwnedBy(host), 0);
    const auto before = host->steps;
    object->SetActive(true);
    Frames(3);
    EXPECT_EQ(host->steps, before);  // switched back on, nothing resumes by itself
}

TEST_F(RoutineTest, DestroyingTheObjectStopsItsRoutines) {
    host->StartCoroutine(host->Forever());
    Frames(1);
    engine.Destroy(object);
    Frames(1);
    EXPECT_EQ(engine.routines().Count(), 0);
}

TEST_F(RoutineTest, StopCoroutineStopsOnlyThatRoutine) {
    RoutineId forever = host->StartCoroutine(host->Forever());
    // 0.05 s is three frames: begun in frame 1, this ends in frame 4, well within the six frames
    // stepped.
    host->StartCoroutine(host->WaitGameTime(0.05f));
    Frames(1);
    host->StopCoroutine(forever);
    Frames(5);
    EXPECT_EQ(std::count(host->steps.begin(), host->steps.end(), "tick"), 1);
    EXPECT_EQ(host->steps.back(), "end");
}

TEST_F(RoutineTest, AnEmptyReferenceEndsTheRoutineAndIsLogged) {
    Debug::LogCapture capture;
    host->StartCoroutine(host->UsesMissing());
    Frames(3);
    // Frame 1 logs "before", frame 2 throws at the empty reference, and "after" is never reached.
    EXPECT_EQ(host->steps, (std::vector<std::string>{"before"}));
    EXPECT_TRUE(
        capture.Contains("MissingReferenceException in a routine of velmora::(anonymous namespace)::Host"));
    EXPECT_EQ(engine.routines().Count(), 0);
}

TEST_F(RoutineTest, ARoutineStartedByARoutineFirstRunsInTheNextFrame) {
    struct Starter : Component {
        std::vector<int64_t> frames;
        Routine Outer() {
            StartCoroutine(Inner());
            frames.push_back(Clock().frameCount);
            co_return;
        }
        Routine Inner() {
            frames.push_back(Clock().frameCount);
            co_return;
        }
    };
    auto* s = engine.CreateObject("s")->AddComponent<Starter>();
    s->StartCoroutine(s->Outer());
    Frames(2);
    // Outer runs in frame 1 and Inner in frame 2; had Inner run as soon as it was started, both
    // entries would be 1.
    EXPECT_EQ(s->frames, (std::vector<int64_t>{1, 2}));
}

TEST_F(RoutineTest, StartingOnAnInactiveObjectIsRefused) {
    object->SetActive(false);
    Debug::LogCapture capture;
    // The returned id converts to false when nothing was started.
    EXPECT_FALSE(host->StartCoroutine(host->Forever()));
    EXPECT_EQ(engine.routines().Count(), 0);
    EXPECT_TRUE(capture.Contains("Routine not started"));
}

}  // namespace
}  // namespace velmora
