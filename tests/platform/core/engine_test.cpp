// The engine's lifecycle order, activation, destruction, look-ups and clocks.
#include "platform/core/engine.h"

#include <gtest/gtest.h>

#include <functional>
#include <glm/gtc/matrix_transform.hpp>

#include <string>
#include <vector>

#include "platform/core/log.h"

namespace velmora {
namespace {

// Drives an Engine frame by frame and compares what its components recorded with an expected
// sequence or count. Recorders append to a list owned by the fixture, and tests clear that list
// between steps so that a comparison covers one step alone. Components whose fields must be set
// before Awake are made inside a build, through AddRecorder or Instantiate. Start, destruction and
// delayed calls take effect inside Frame, so those tests step the engine before looking. The
// transform tests need no frames, because a placement is worked out when it is read.
constexpr float kFrame = 1.0f / 60;

// Records every callback it receives as "<name>.<callback>".
struct Recorder : Component {
    // Null until AddRecorder sets it. Note drops the callback in that case, so a recorder added
    // with plain AddComponent records nothing.
    std::vector<std::string>* log = nullptr;
    std::string id;
    bool updates = true;

    void Note(const char* what) {
        if (log) log->push_back(id + "." + what);
    }
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void Update() override {
        if (updates) Note("Update");
    }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void OnApplicationQuit() override { Note("OnApplicationQuit"); }
};

// Wakes the recorder only once its log is set, as a scene's builder would.
Recorder* AddRecorder(GameObject* o, std::vector<std::string>& log, std::string id) {
    // Outside a build the component would wake inside AddComponent, while log is still null, and
    // its Awake and OnEnable entries would be lost. EndBuild does the waking, so both fields must
    // be set before it, and each BeginBuild needs its EndBuild.
    o->engine().BeginBuild();
    auto* r = o->AddComponent<Recorder>();
    r->log = &log;
    r->id = std::move(id);
    o->engine().EndBuild();
    return r;
}

class EngineTest : public ::testing::Test {
  protected:
    // Some tests provoke errors that the engine logs, so the console is silenced here and switched
    // on again for whatever test runs next in the process.
    EngineTest() { Debug::SetConsoleEnabled(false); }
    ~EngineTest() override { Debug::SetConsoleEnabled(true); }
    std::vector<std::string> log;  // outlives the engine, whose end still calls OnDestroy
    Engine engine;
};

TEST_F(EngineTest, CallbacksRunInTheDocumentedOrder) {
    GameObject* o = engine.Instantiate([&](Engine& e) {
        GameObject* made = e.CreateObject("a");
        AddRecorder(made, log, "a");
        return made;
    });
    // Start is missing on purpose: it waits for the first frame, while Awake and OnEnable have run
    // by the time Instantiate returns.
    EXPECT_EQ(log, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
    log.clear();

    engine.Frame(0.02f);  // exactly one fixed step
    EXPECT_EQ(log, (std::vector<std::string>{"a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));
    log.clear();

    engine.Destroy(o);
    engine.Frame(kFrame);
    // Only the last two entries are pinned, since the frame may log other callbacks before the
    // removal. The size check has to stop the test first, because size() - 2 is unsigned and would
    // wrap on a shorter list.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "a.OnDisable");
    EXPECT_EQ(log.back(), "a.OnDestroy");
}

TEST_F(EngineTest, FieldsSetWhileBuildingAreSeenByAwake) {
    struct ReadsField : Component {
        int value = 0;
        // Differs from both the default 0 and the 7 set below, so a failure tells an Awake that
        // never ran (-1) from one that ran before the field was set (0).
        int seenInAwake = -1;
        void Awake() override { seenInAwake = value; }
    };
    ReadsField* c = nullptr;
    engine.Instantiate([&](Engine& e) {
        GameObject* o = e.CreateObject("o");
        c = o->AddComponent<ReadsField>();
        c->value = 7;
        return o;
    });
    EXPECT_EQ(c->seenInAwake, 7);
}

TEST_F(EngineTest, ParentsWakeBeforeChildrenAndInactiveObjectsWaitForActivation) {
    engine.Instantiate([&](Engine& e) {
        GameObject* parent = e.CreateObject("parent");
        GameObject* child = e.CreateObject("child", parent);
        AddRecorder(parent, log, "parent");
        AddRecorder(child, log, "child");
        GameObject* sleeper = e.CreateObject("sleeper");
        // Switched off before the recorder is added, so the end of the build finds the object
        // inactive and leaves its Awake pending until SetActive(true).
        sleeper->SetActive(false);
        AddRecorder(sleeper, log, "sleeper");
        return parent;
    });
    EXPECT_EQ(log,
              (std::vector<std::string>{"parent.Awake", "parent.OnEnable", "child.Awake", "child.OnEnable"}));
    log.clear();
    engine.Find("parent");
    GameObject* sleeper = nullptr;
    // Passing true includes inactive objects. The sleeper has to be fetched this way because Find
    // skips objects that are off.
    for (auto* r : engine.FindObjectsOfType<Recorder>(true))
        if (r->id == "sleeper") sleeper = &r->gameObject();
    ASSERT_NE(sleeper, nullptr);
    sleeper->SetActive(true);
    EXPECT_EQ(log, (std::vector<std::string>{"sleeper.Awake", "sleeper.OnEnable"}));
}

TEST_F(EngineTest, ActivationFollowsTheHierarchy) {
    GameObject* root = engine.CreateObject("root");
    GameObject* mid = engine.CreateObject("mid", root);
    GameObject* leaf = engine.CreateObject("leaf", mid);
    Recorder* r = AddRecorder(leaf, log, "leaf");
    engine.Frame(kFrame);
    log.clear();

    // Switching off an ancestor changes activeInHierarchy for everything below it but leaves each
    // object's own activeSelf flag alone. That flag is what lets the leaf come back later without
    // being switched on itself.
    root->SetActive(false);
    EXPECT_FALSE(leaf->activeInHierarchy());
    EXPECT_TRUE(leaf->activeSelf());
    EXPECT_EQ(log, (std::vector<std::string>{"leaf.OnDisable"}));

    mid->SetActive(false);
    root->SetActive(true);  // still off through mid
    EXPECT_FALSE(leaf->activeInHierarchy());
    engine.Frame(kFrame);
    EXPECT_EQ(log, (std::vector<std::string>{"leaf.OnDisable"}));  // no Update while off

    mid->SetActive(true);
    EXPECT_TRUE(leaf->activeInHierarchy());
    // Turning mid on has just added the second entry, OnEnable. Disabling the component alone adds
    // the third, although its object stays active, and the following frame adds nothing because a
    // disabled component gets no Update or LateUpdate.
    r->SetEnabled(false);
    engine.Frame(kFrame);
    EXPECT_EQ(log, (std::vector<std::string>{"leaf.OnDisable", "leaf.OnEnable", "leaf.OnDisable"}));
}

TEST_F(EngineTest, RefReadsEmptyOnceTheTargetIsDestroyed) {
    GameObject* o = engine.CreateObject("target");
    auto* c = o->AddComponent<Recorder>();
    Ref<GameObject> objectRef = o;
    Ref<Recorder> componentRef = c;
    // A reference to a derived type converts to one of its base and keeps tracking the same
    // target, so it has to read empty at the same moment as the others.
    Ref<Component> baseRef = componentRef;
    engine.Destroy(o);
    EXPECT_TRUE(objectRef);  // removal happens at the end of the frame
    engine.Frame(kFrame);
    EXPECT_FALSE(objectRef);
    EXPECT_TRUE(componentRef == nullptr);
    EXPECT_TRUE(baseRef == nullptr);
    // Going through an emptied reference throws before Note is entered, so the freed component is
    // not touched.
    EXPECT_THROW(componentRef->Note("x"), MissingReferenceError);
    EXPECT_EQ(engine.Find("target"), nullptr);
}

TEST_F(EngineTest, AnEmptyReferenceStopsTheCallbackAndIsLogged) {
    struct UsesMissing : Component {
        Ref<GameObject> panel;
        int stepsDone = 0;
        void Update() override {
            ++stepsDone;
            // panel is never assigned, so this throws. The engine catches it around the callback,
            // logs it and carries on, which is why Update is called again in the next frame.
            panel->SetActive(true);
            ++stepsDone;
        }
    };
    Debug::LogCapture capture;
    auto* c = engine.CreateObject("menu")->AddComponent<UsesMissing>();
    engine.Frame(kFrame);
    engine.Frame(kFrame);
    EXPECT_EQ(c->stepsDone, 2);  // one step per frame: the second line never runs
    // The message is checked in two pieces, which leaves the text between them unpinned.
    EXPECT_TRUE(capture.Contains("MissingReferenceException in ") &&
                capture.Contains("UsesMissing.Update on 'menu'"));
}

TEST_F(EngineTest, AMissingChildStopsTheCallbackAndIsLogged) {
    struct OpensSecondChild : Component {
        int stepsDone = 0;
        void Update() override {
            ++stepsDone;
            // The panel has one child, at index 0, so index 1 is past the end. ChildAt throws
            // before SetActive is reached, and the existing child stays active.
            transform().ChildAt(1).gameObject().SetActive(false);
            ++stepsDone;
        }
    };
    Debug::LogCapture capture;
    GameObject* panel = engine.CreateObject("panel");
    GameObject* only = engine.CreateObject("only", panel);
    auto* c = panel->AddComponent<OpensSecondChild>();
    EXPECT_EQ(&panel->transform.ChildAt(0), &only->transform);
    engine.Frame(kFrame);
    EXPECT_EQ(c->stepsDone, 1);
    EXPECT_TRUE(only->activeSelf());
    EXPECT_TRUE(capture.Contains("MissingReferenceException in ") &&
                capture.Contains("child 1 of 'panel' is missing"));
}

TEST_F(EngineTest, DestroyingAComponentLeavesItsObject) {
    GameObject* o = engine.CreateObject("o");
    Recorder* r = AddRecorder(o, log, "r");
    engine.Destroy(r);
    engine.Frame(kFrame);
    EXPECT_EQ(o->GetComponent<Recorder>(), nullptr);
    EXPECT_EQ(engine.Find("o"), o);
    EXPECT_EQ(log.back(), "r.OnDestroy");
}

TEST_F(EngineTest, LookUpsSeeActiveObjectsOnly) {
    GameObject* a = engine.CreateObject("Player");
    a->tag = "Player";
    GameObject* rig = engine.CreateObject("Rig");
    engine.CreateObject("Camera", rig);
    GameObject* hidden = engine.CreateObject("Hidden");
    hidden->AddComponent<Recorder>();
    hidden->SetActive(false);

    EXPECT_EQ(engine.FindWithTag("Player"), a);
    // A slash steps from a parent to its child, so this finds the Camera under Rig.
    EXPECT_EQ(engine.Find("Rig/Camera")->name, "Camera");
    EXPECT_EQ(engine.Find("Hidden"), nullptr);
    EXPECT_EQ(engine.FindObjectOfType<Recorder>(), nullptr);
    EXPECT_NE(engine.FindObjectOfType<Recorder>(true), nullptr);
}

TEST_F(EngineTest, ComponentsSwitchedOffAndOnAgainKeepTheirPlaceInEachFrameAndEachLookUp) {
    // a, b, c in creation order; b sits on an object that starts inactive (an enemy of a later
    // wave), c is switched off for a while, and a second recorder joins a's object last.
    GameObject* first = engine.CreateObject("first");
    GameObject* wave = engine.CreateObject("wave");
    GameObject* third = engine.CreateObject("third");
    wave->SetActive(false);
    AddRecorder(first, log, "a");
    AddRecorder(wave, log, "b");
    Recorder* c = AddRecorder(third, log, "c");
    // Runs one frame and joins the ids that received Update in call order: the lines "a.Update"
    // and "c.Update" give "ac". The other callbacks of the frame are filtered out.
    auto updates = [&] {
        log.clear();
        engine.Frame(kFrame);
        std::string order;
        for (const std::string& line : log)
            if (line.ends_with(".Update")) order += line.substr(0, line.find('.'));
        return order;
    };
    EXPECT_EQ(updates(), "ac");
    c->SetEnabled(false);
    EXPECT_EQ(updates(), "a");
    wave->SetActive(true);
    EXPECT_EQ(updates(), "ab");
    // c is enabled again before b's object goes off and on, yet the next frame gives "abc". The
    // order follows creation, not the moment of the latest activation.
    c->SetEnabled(true);
    wave->SetActive(false);
    wave->SetActive(true);  // off and on again between two frames: once, not twice
    EXPECT_EQ(updates(), "abc");
    // d is the newest component but shares a's object. Updates therefore put it last, "abcd",
    // while the look-up below goes object by object and gives "adbc".
    AddRecorder(first, log, "d");
    EXPECT_EQ(updates(), "abcd");

    // Look-ups give the objects' creation order, and each object's components in its own order.
    std::string found;
    for (const Recorder* r : engine.FindObjectsOfType<Recorder>()) found += r->id;
    EXPECT_EQ(found, "adbc");
    EXPECT_EQ(engine.FindObjectOfType<Recorder>()->id, "a");
    // Takes both a and d out of the look-up, so the first match becomes b on the next object.
    first->SetActive(false);
    EXPECT_EQ(engine.FindObjectOfType<Recorder>()->id, "b");
    // Asking for the base type matches a, b, c and d, including the two on the inactive object.
    // Transforms are not counted among them.
    EXPECT_EQ(engine.FindObjectsOfType<Component>(true).size(), 4u);
    engine.Destroy(wave);
    engine.Frame(kFrame);
    EXPECT_EQ(engine.FindObjectOfType<Recorder>(true)->id, "a");
    EXPECT_EQ(engine.FindObjectsOfType<Recorder>(true).size(), 3u);
}

TEST_F(EngineTest, FixedStepsFollowGameTimeAndStopAtTimeScaleZero) {
    struct CountsSteps : Component {
        int steps = 0;
        void FixedUpdate() override { ++steps; }
    };
    auto* c = engine.CreateObject("c")->AddComponent<CountsSteps>();
    for (int i = 0; i < 60; ++i) engine.Frame(kFrame);
    // 60 frames of 1/60 s make one second, and at 0.02 s a step that is 50 steps. Steps are fewer
    // than frames, so some frames run none.
    EXPECT_EQ(c->steps, 50);  // one second of game time
    engine.time.timeScale = 0;
    for (int i = 0; i < 60; ++i) engine.Frame(kFrame);
    EXPECT_EQ(c->steps, 50);
    engine.time.timeScale = 2;
    // Half a second of real time at double speed is one second of game time, which adds another 50
    // steps to the 50 already counted.
    for (int i = 0; i < 30; ++i) engine.Frame(kFrame);
    EXPECT_EQ(c->steps, 100);
}

TEST_F(EngineTest, ClocksAdvanceWithTheFrame) {
    engine.time.timeScale = 0.5f;
    for (int i = 0; i < 60; ++i) engine.Frame(kFrame);
    EXPECT_NEAR(engine.time.time, 0.5, 1e-5);
    EXPECT_NEAR(engine.time.realtimeSinceStartup, 1.0, 1e-5);
    EXPECT_NEAR(engine.time.timeSinceLevelLoad, 0.5, 1e-5);
    EXPECT_FLOAT_EQ(engine.time.deltaTime, kFrame * 0.5f);
    EXPECT_FLOAT_EQ(engine.time.unscaledDeltaTime, kFrame);
    // Stays at the full frame length while deltaTime is halved, so the time scale does not enter
    // into it.
    EXPECT_NEAR(engine.time.smoothDeltaTime, kFrame, 1e-6);
    EXPECT_EQ(engine.time.frameCount, 60);
    engine.Frame(5.0f);  // a stall counts as a third of a second
    EXPECT_FLOAT_EQ(engine.time.unscaledDeltaTime, GameTime::kMaximumDeltaTime);
}

TEST_F(EngineTest, InvokeCallsOnceAfterGameTimeAndCanBeCancelled) {
    struct Delayed : Component {
        int calls = 0;
        void Ring() { ++calls; }
    };
    auto* a = engine.CreateObject("a")->AddComponent<Delayed>();
    auto* b = engine.CreateObject("b")->AddComponent<Delayed>();
    a->Invoke(&Delayed::Ring, 2.0f);
    b->Invoke(&Delayed::Ring, 2.0f);
    b->CancelInvoke();
    // 119 frames come to about 1.983 s, just short of the delay; the 120th reaches 2 s. Rounding
    // in the summed time must not push the call into a later frame.
    for (int i = 0; i < 119; ++i) engine.Frame(kFrame);
    EXPECT_EQ(a->calls, 0);
    engine.Frame(kFrame);
    EXPECT_EQ(a->calls, 1);
    // Another 200 frames are about 3.3 s, longer than the delay, so a call that repeated itself
    // would be counted here.
    for (int i = 0; i < 200; ++i) engine.Frame(kFrame);
    EXPECT_EQ(a->calls, 1);
    EXPECT_EQ(b->calls, 0);
}

TEST_F(EngineTest, QuitCallsEveryQuitCallbackOnce) {
    AddRecorder(engine.CreateObject("a"), log, "a");
    AddRecorder(engine.CreateObject("b"), log, "b");
    log.clear();
    // The callbacks run inside Quit itself, without a frame, in creation order. The second request
    // must not run them again.
    engine.application.Quit();
    engine.application.Quit();
    EXPECT_TRUE(engine.application.QuitRequested());
    EXPECT_EQ(log, (std::vector<std::string>{"a.OnApplicationQuit", "b.OnApplicationQuit"}));
}

// Counts its frame callbacks; an override that calls the base's own first, as a derived
// component may, and a further type that adds its own on top.
struct CallsTheBase : Component {
    int updates = 0, fixedUpdates = 0, lateUpdates = 0;
    void Update() override {
        Component::Update();
        ++updates;
    }
    void FixedUpdate() override {
        Component::FixedUpdate();
        ++fixedUpdates;
    }
    void LateUpdate() override {
        Component::LateUpdate();
        ++lateUpdates;
    }
};
struct OnTopOfIt : CallsTheBase {
    int ownUpdates = 0;

  protected:
    void Update() override {
        CallsTheBase::Update();
        ++ownUpdates;
    }
};

TEST_F(EngineTest, AnOverrideThatCallsTheBaseCallbackStaysOnTheFrame) {
    auto* plain = engine.CreateObject("plain")->AddComponent<CallsTheBase>();
    auto* derived = engine.CreateObject("derived")->AddComponent<OnTopOfIt>();
    for (int i = 0; i < 3; ++i) engine.Frame(0.02f);  // one fixed step each
    EXPECT_EQ(plain->updates, 3);
    EXPECT_EQ(plain->fixedUpdates, 3);
    EXPECT_EQ(plain->lateUpdates, 3);
    EXPECT_EQ(derived->updates, 3);
    EXPECT_EQ(derived->ownUpdates, 3);
    // Switched off and on again, it comes back to every list.
    derived->SetEnabled(false);
    engine.Frame(0.02f);
    derived->SetEnabled(true);
    engine.Frame(0.02f);
    EXPECT_EQ(derived->ownUpdates, 4);
    EXPECT_EQ(derived->fixedUpdates, 4);
}

TEST_F(EngineTest, ComponentsAddedDuringUpdateStartInTheNextFrame) {
    struct Spawner : Component {
        std::vector<std::string>* log = nullptr;
        bool done = false;
        void Update() override {
            if (done) return;
            done = true;
            // Creating the object in the middle of the update pass wakes it immediately, but it
            // takes no part in the frame that is running: no Start, Update or LateUpdate is logged
            // until the next one.
            AddRecorder(GetEngine().CreateObject("late"), *log, "late");
        }
    };
    engine.CreateObject("s")->AddComponent<Spawner>()->log = &log;
    engine.Frame(kFrame);
    EXPECT_EQ(log, (std::vector<std::string>{"late.Awake", "late.OnEnable"}));
    engine.Frame(kFrame);
    ASSERT_GE(log.size(), 3u);
    // The list was not cleared, so index 2 is the first entry after the two from the previous
    // frame.
    EXPECT_EQ(log[2], "late.Start");
}

TEST_F(EngineTest, WorldPlacementFollowsTheParent) {
    GameObject* parent = engine.CreateObject("parent");
    GameObject* child = engine.CreateObject("child", parent);
    parent->transform.SetPosition({10, 0, 0});
    parent->transform.SetEulerAngles({0, 90, 0});
    child->transform.SetLocalPosition({0, 0, 1});  // one metre ahead of the parent
    // The parent's yaw of 90 degrees turns +Z towards +X, so the local offset (0, 0, 1) becomes
    // (1, 0, 0) and lands at 10 + 1 = 11 on x.
    const Vec3 p = child->transform.position();
    EXPECT_NEAR(p.x, 11, 1e-5);
    EXPECT_NEAR(p.z, 0, 1e-5);

    child->transform.SetParent(nullptr);  // keeps its world placement
    EXPECT_NEAR(child->transform.position().x, 11, 1e-5);
    // The child had no rotation of its own; to keep its world placement it takes over the 90
    // degrees it used to inherit.
    EXPECT_NEAR(child->transform.eulerAngles().y, 90, 1e-3);
}

// The world placement is kept between reads: every change of a transform, of one above it or of
// the hierarchy itself must show in the next read below, however often it was read before.
TEST_F(EngineTest, AWorldPlacementReadBeforeFollowsEveryLaterChangeAbove) {
    GameObject* top = engine.CreateObject("top");
    GameObject* middle = engine.CreateObject("middle", top);
    GameObject* leaf = engine.CreateObject("leaf", middle);
    GameObject* other = engine.CreateObject("other");
    other->transform.SetPosition({0, 5, 0});
    leaf->transform.SetLocalPosition({0, 0, 1});
    // The leaf's world point worked out from the local values alone, top down.
    auto expected = [&] {
        Mat4 m(1.0f);
        std::vector<const Transform*> chain;
        // Inserting at the front turns the walk from leaf to root into a root-first chain, the
        // order in which the matrices must be multiplied. Each link contributes translation, then
        // rotation, then scale, and column 3 of the product is the world point. With top at x =
        // 10, yawed by 90 degrees and scaled by 2, the leaf's local (0, 0, 1) comes out at (12, 0,
        // 0).
        for (const Transform* t = &leaf->transform; t; t = t->parent()) chain.insert(chain.begin(), t);
        for (const Transform* t : chain)
            m = m * glm::translate(Mat4(1.0f), t->localPosition()) * glm::mat4_cast(t->localRotation()) *
                glm::scale(Mat4(1.0f), t->localScale());
        return Vec3(m[3]);
    };
    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    // The changes build on each other, so their order matters. Moving other, for example, reaches
    // the leaf only because middle has gone under it one entry earlier.
    const Change changes[] = {
        {"top moves",
         [&] {
             top->transform.SetPosition({10, 0, 0});
         }},
        {"top turns",
         [&] {
             top->transform.SetEulerAngles({0, 90, 0});
         }},
        {"top grows",
         [&] {
             top->transform.SetLocalScale({2, 2, 2});
         }},
        {"middle moves locally",
         [&] {
             middle->transform.SetLocalPosition({0, 1, 0});
         }},
        {"middle turns",
         [&] {
             middle->transform.Rotate({0, 45, 0});
         }},
        {"middle translates",
         [&] {
             middle->transform.Translate({1, 0, 0});
         }},
        {"leaf moves in the world",
         [&] {
             leaf->transform.SetPosition({3, 3, 3});
         }},
        {"middle goes under another parent", [&] { middle->transform.SetParent(&other->transform, false); }},
        {"the new parent moves",
         [&] {
             other->transform.SetPosition({-4, 0, 2});
         }},
        {"the leaf leaves, keeping its place", [&] { leaf->transform.SetParent(nullptr); }},
        {"the leaf goes back under top", [&] { leaf->transform.SetParent(&top->transform); }},
        {"top looks somewhere",
         [&] {
             top->transform.LookAt({5, 0, -5});
         }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        const Vec3 before = leaf->transform.position();  // read, so that it is kept
        // These two entries are recognised by their text, so renaming one in the table means
        // renaming it here too. Both reparent with the default argument, which keeps the world
        // placement, unlike the false passed for middle.
        const bool leafMoves = std::string(c.what) != "the leaf leaves, keeping its place" &&
                               std::string(c.what) != "the leaf goes back under top";
        c.apply();
        const Vec3 after = leaf->transform.position();
        const Vec3 want = expected();
        EXPECT_NEAR(after.x, want.x, 1e-4f);
        EXPECT_NEAR(after.y, want.y, 1e-4f);
        EXPECT_NEAR(after.z, want.z, 1e-4f);
        if (leafMoves) {
            // Proves that the change really reached the leaf; a change without effect would let a
            // stale value pass the comparison above.
            EXPECT_GT(glm::distance(before, after), 1e-3f);
        } else {
            EXPECT_LT(glm::distance(before, after), 1e-4f);
        }
        // The inverse is kept as well.
        const Vec3 back = leaf->transform.InverseTransformPoint(after);
        // The leaf's own world position is the origin of its local space, so any length beyond
        // rounding means the inverse belongs to an earlier placement.
        EXPECT_LT(glm::length(back), 1e-3f);
    }
}

TEST(MathTest, EulerAnglesRoundTrip) {
    const Vec3 cases[] = {{0, 0, 0}, {10, 20, 30}, {350, 45, 0}, {80, 270, 15}, {0, 180, 0}};
    for (const Vec3& e : cases) {
        const Vec3 back = EulerAngles(Euler(e));
        const Quat a = Euler(e), b = Euler(back);
        // Rotations are compared rather than angles, because different angle triples can describe
        // the same turn. A quaternion and its negative are also the same rotation, so the dot
        // product may be 1 or -1.
        EXPECT_NEAR(std::fabs(glm::dot(a, b)), 1.0f, 1e-5) << e.x << "," << e.y << "," << e.z;
    }
    const Vec3 forward = Euler(0, 90, 0) * kForward;  // yaw turns +Z towards +X
    EXPECT_NEAR(forward.x, 1, 1e-6);
    const Vec3 down = Euler(90, 0, 0) * kForward;  // positive pitch looks down
    EXPECT_NEAR(down.y, -1, 1e-6);
    // The signed shortest way round: from 350 to 10 is +20 across the wrap, not -340.
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(350, 10), 20);
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(10, 350), -20);
}

}  // namespace
}  // namespace velmora
