// Scenes: registration, immediate and background loads, activation, objects kept across loads.
#include "platform/core/engine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/core/log.h"
#include "support/gate.h"

namespace velmora {
namespace {

// Registers two small scenes and checks how the engine switches between them. "first" only builds
// an object, while "second" has a loader that stops at a gate twice, so a test decides how far a
// load has come. Loads asked for between frames take effect at once, those asked for inside a
// frame at its end, and background loads advance as frames are stepped. Objects are then looked up
// by name to see which scene is in place.
constexpr float kFrame = 1.0f / 60;

struct Marker : Component {
    int destroyed = 0;
    // Points at a counter outside the component, since the component itself is gone by the time
    // the count is read. Null until a test sets it.
    int* destroyCount = nullptr;
    void OnDestroy() override {
        if (destroyCount) ++*destroyCount;
    }
};

using test::Gate;

class SceneTest : public ::testing::Test {
  protected:
    SceneTest() {
        Debug::SetConsoleEnabled(false);
        // The null second entry means there is nothing to prepare; the scene consists of its build
        // step alone.
        engine.RegisterScene({"first", nullptr, [](Engine& e, std::any&) { e.CreateObject("first root"); }});
        engine.RegisterScene({"second",
                              [this](LoadProgress& p) -> std::any {
                                  // Held until the test calls Allow, which pins progress first at
                                  // nothing and then at one half.
                                  gate.WaitFor(1);
                                  p.Report(0.5f);
                                  gate.WaitFor(2);
                                  return std::string("prepared data");
                              },
                              [this](Engine& e, std::any& data) {
                                  // The cast needs the exact type the loader returned; a string
                                  // literal returned there would make it throw.
                                  builtWith = std::any_cast<std::string>(data);
                                  e.CreateObject("second root");
                              }});
    }
    ~SceneTest() override {
        // Releases a loader still held at the gate, for instance after a failed assertion, so that
        // it can finish while the engine is torn down.
        gate.Allow(2);
        Debug::SetConsoleEnabled(true);
    }
    // Steps frames until `done` holds, with a generous real-time limit for the loader thread.
    template <class F>
    bool FramesUntil(F done) {
        // Each round sleeps at least 1 ms to give the loader thread time and then steps a frame,
        // so the limit is two seconds or more.
        for (int i = 0; i < 2000; ++i) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            engine.Frame(kFrame);
        }
        return done();
    }
    Gate gate;
    std::string builtWith;
    // Declared last and so destroyed first: the scene callbacks use gate and builtWith, which must
    // outlive the engine.
    Engine engine;
};

TEST_F(SceneTest, ScenesAreNumberedInRegistrationOrder) {
    EXPECT_EQ(engine.SceneCountInBuild(), 2);
    EXPECT_EQ(engine.BuildIndexOf("second"), 1);
    EXPECT_EQ(engine.BuildIndexOf("missing"), -1);
}

TEST_F(SceneTest, LoadingASceneReplacesTheObjectsOfTheLastOneButNotKeptOnes) {
    int destroyed = 0;
    engine.LoadScene("first");
    ASSERT_NE(engine.Find("first root"), nullptr);
    engine.Find("first root")->AddComponent<Marker>()->destroyCount = &destroyed;
    GameObject* kept = engine.CreateObject("kept");
    GameObject* keptChild = engine.CreateObject("kept child", kept);
    engine.DontDestroyOnLoad(keptChild);  // keeps the whole root

    // Must come before the load: LoadScene returns with the scene built, so a loader held at the
    // gate would block it.
    gate.Allow(2);
    engine.LoadScene(1);
    EXPECT_EQ(engine.Find("first root"), nullptr);
    EXPECT_EQ(destroyed, 1);
    EXPECT_NE(engine.Find("second root"), nullptr);
    EXPECT_EQ(engine.Find("kept/kept child"), keptChild);
    EXPECT_EQ(engine.activeScene().name, "second");
    EXPECT_EQ(engine.activeScene().buildIndex, 1);
    EXPECT_EQ(builtWith, "prepared data");
}

TEST_F(SceneTest, ASwitchAskedForDuringAFrameHappensAtItsEnd) {
    engine.LoadScene("first");
    struct SwitchesInUpdate : Component {
        bool* sceneStillThere = nullptr;
        void Update() override {
            GetEngine().LoadScene("first");
            *sceneStillThere = GetEngine().Find("first root") != nullptr;
        }
    };
    bool sceneStillThere = false;
    auto* s = engine.Find("first root")->AddComponent<SwitchesInUpdate>();
    s->sceneStillThere = &sceneStillThere;
    // The raw pointer would dangle after the switch; the reference can still be asked whether its
    // component exists.
    Ref<SwitchesInUpdate> ref = s;
    engine.Frame(kFrame);
    EXPECT_TRUE(sceneStillThere);  // the rest of the frame still sees the old scene
    EXPECT_FALSE(ref);  // the old scene, with the component, is gone after the frame  // the old scene, with
                        // the component, is gone after the frame
    EXPECT_NE(engine.Find("first root"), nullptr);
    // The switch comes after the frame's time step, so the new scene has not yet aged by a frame.
    EXPECT_NEAR(engine.time.timeSinceLevelLoad, 0, 1e-9);
}

TEST_F(SceneTest, BackgroundProgressStopsAtNineTenthsUntilActivationIsAllowed) {
    engine.LoadScene("first");
    auto op = engine.LoadSceneAsync("second");
    ASSERT_NE(op, nullptr);
    // Set before any frame runs, so that the finished load cannot activate itself.
    op->allowSceneActivation = false;
    engine.Frame(kFrame);
    EXPECT_FLOAT_EQ(op->progress(), 0.0f);

    gate.Allow(1);
    ASSERT_TRUE(FramesUntil([&] { return op->progress() >= 0.45f; }));
    // Loading fills the first nine tenths: a report of 0.5 shows as 0.5 * 0.9 = 0.45.
    EXPECT_FLOAT_EQ(op->progress(), 0.45f);
    EXPECT_NE(engine.Find("first root"), nullptr);

    gate.Allow(2);
    ASSERT_TRUE(FramesUntil([&] { return op->progress() == 0.9f; }));
    // Further frames must not let a fully prepared scene slip in.
    for (int i = 0; i < 10; ++i) engine.Frame(kFrame);
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    EXPECT_FALSE(op->isDone());
    EXPECT_NE(engine.Find("first root"), nullptr);

    op->allowSceneActivation = true;
    engine.Frame(kFrame);
    EXPECT_TRUE(op->isDone());
    EXPECT_FLOAT_EQ(op->progress(), 1.0f);
    EXPECT_EQ(engine.Find("first root"), nullptr);
    EXPECT_NE(engine.Find("second root"), nullptr);
}

TEST_F(SceneTest, UnknownScenesAreLoggedAndIgnored) {
    Debug::LogCapture capture;
    engine.LoadScene("first");
    engine.LoadScene("nowhere");
    EXPECT_EQ(engine.LoadSceneAsync("nowhere"), nullptr);
    // Only indices 0 and 1 are registered.
    EXPECT_EQ(engine.LoadSceneAsync(7), nullptr);
    EXPECT_TRUE(capture.Contains("Scene 'nowhere' is not in the build"));
    EXPECT_EQ(engine.activeScene().name, "first");
}

}  // namespace
}  // namespace velmora
