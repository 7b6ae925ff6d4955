// The background loader's bar and percentage, and the timed loading screen.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "menus/asyn_loading_screen.h"
#include "menus/loading_screen.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "support/gate.h"

namespace velmora {
namespace {

// Checks two ways of going from one scene to another: a background load that shows its real
// progress, and a screen that counts up for a set time and then opens the main menu. In the first,
// a gate holds the loading step at chosen points, so a case can look at the bar before letting the
// load go on. Both screens are destroyed with their scene at the switch, so the cases use Ref,
// which turns empty, to notice that moment. Frames are stepped by hand at a fixed length.
constexpr float kFrame = 1.0f / 60;

using test::Gate;

TEST(AsynLoadingScreenTest, PercentOfTheBarFollowsTheLoad) {
    struct Case {
        float raw;
        float bar;
        const char* text;
    };
    // The bar is the raw progress divided by 0.9 and capped at 1: 0.45 gives 0.5, 0.1 gives 0.111
    // and so "11%", and both 0.9 and 1.0 read as full.
    for (const Case& c : {Case{0.0f, 0.0f, "0%"}, Case{0.45f, 0.5f, "50%"}, Case{0.1f, 0.1111111f, "11%"},
                          Case{0.9f, 1.0f, "100%"}, Case{1.0f, 1.0f, "100%"}}) {
        EXPECT_FLOAT_EQ(AsynLoadingScreen::BarProgress(c.raw), c.bar) << c.raw;
        EXPECT_EQ(AsynLoadingScreen::PercentText(AsynLoadingScreen::BarProgress(c.raw)), c.text) << c.raw;
    }
}

// The scene "mission" has a loading step that stops twice at the gate: Allow(1) lets it report one
// half, Allow(2) lets it finish. Its builder counts its runs, which tells a case whether the
// switch has happened.
class AsynLoadingScreenSceneTest : public ::testing::Test {
  protected:
    AsynLoadingScreenSceneTest() {
        Debug::SetConsoleEnabled(false);
        engine.RegisterScene({"menu", nullptr, [this](Engine& e, std::any&) { BuildMenu(e); }});
        engine.RegisterScene({"mission",
                              [this](LoadProgress& p) -> std::any {
                                  // Holds the load before it has reported anything, so a case can
                                  // see 0%.
                                  gate.WaitFor(1);
                                  p.Report(0.5f);
                                  gate.WaitFor(2);
                                  return {};
                              },
                              [this](Engine& e, std::any&) {
                                  // The builder runs at the switch and not during the load, so the
                                  // count stays 0 while the bar is moving.
                                  ++missionBuilds;
                                  e.CreateObject("mission root");
                              }});
        engine.LoadScene("menu");
    }
    ~AsynLoadingScreenSceneTest() override {
        // Opens both stops before the members go: a load still waiting at the gate after a failed
        // check would otherwise never end.
        gate.Allow(2);
        Debug::SetConsoleEnabled(true);
    }
    void BuildMenu(Engine& e) {
        GameObject* panel = e.CreateObject("LoadingPanel");
        panel->SetActive(false);
        screen = panel->AddComponent<AsynLoadingScreen>();
        bar = e.CreateObject("Bar", panel)->AddComponent<Image>();
        percent = e.CreateObject("Percent", panel)->AddComponent<Text>();
        screen->LoadingImage = bar;
        screen->LoadingPercentageText = percent;
        screen->GamePlaySceneName = "mission";
        screen->LoadingSceneMainMenu = "menu";
    }
    template <class F>
    bool FramesUntil(F done) {
        // Sleeps a millisecond per frame because the load needs real time, not game time. After
        // 3000 frames it gives up and returns false, so a stuck load fails the test and does not
        // hang it.
        for (int i = 0; i < 3000 && !done(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            engine.Frame(kFrame);
        }
        return done();
    }

    // Declared before the engine and so destroyed after it, because the engine's loading step
    // waits on this gate.
    Gate gate;
    int missionBuilds = 0;
    Engine engine;
    AsynLoadingScreen* screen = nullptr;
    Image* bar = nullptr;
    Text* percent = nullptr;
};

TEST_F(AsynLoadingScreenSceneTest, TheBarFillsAndTheSceneSwitchesOnlyOnceLoaded) {
    screen->GamePlay();
    EXPECT_TRUE(screen->gameObject().activeInHierarchy());  // the panel shows itself
    // The load is still held at its first stop, so this frame can only show the starting value.
    engine.Frame(kFrame);
    EXPECT_EQ(percent->text, "0%");

    gate.Allow(1);
    ASSERT_TRUE(FramesUntil([&] { return percent->text == "50%"; }));
    EXPECT_FLOAT_EQ(bar->fillAmount(), 0.5f);
    EXPECT_EQ(missionBuilds, 0);

    // The text is destroyed at the switch and the plain pointer would then dangle. The condition
    // below asks the Ref first and reads the text only while it exists.
    Ref<Text> oldText = percent;
    gate.Allow(2);
    // Either outcome is accepted, since the switch may follow the full bar before the test gets to
    // read it.
    ASSERT_TRUE(FramesUntil([&] { return !oldText || percent->text == "100%"; }));
    ASSERT_TRUE(FramesUntil([&] { return missionBuilds == 1; }));
    EXPECT_FALSE(oldText);  // the screen went with the old scene
    EXPECT_EQ(engine.activeScene().name, "mission");
}

TEST_F(AsynLoadingScreenSceneTest, TheStretchingImageStopsAtNineTenthsOfItsWidth) {
    bar->transform().SetLocalScale({0, 2, 3});
    screen->GamePlayRect();
    gate.Allow(1);
    ASSERT_TRUE(FramesUntil([&] { return percent->text == "50%"; }));
    // This variant stretches the image instead of filling it: half progress times nine tenths of
    // the width is 0.45.
    EXPECT_FLOAT_EQ(bar->transform().localScale().x, 0.45f);
    // Reads the bar after the loader's step of each frame, before the scene can switch.
    struct WidthProbe : Component {
        Ref<Image> bar;
        float* widest = nullptr;
        void LateUpdate() override { *widest = std::max(*widest, bar->transform().localScale().x); }
    };
    // Lives outside the probe because the probe is destroyed with the old scene, before the value
    // is checked.
    float widest = 0;
    auto* probe = screen->gameObject().AddComponent<WidthProbe>();
    probe->bar = bar;
    probe->widest = &widest;
    gate.Allow(2);
    ASSERT_TRUE(FramesUntil([&] { return missionBuilds == 1; }));
    EXPECT_FLOAT_EQ(widest, 0.9f);
}

TEST_F(AsynLoadingScreenSceneTest, ReloadLoadsTheActiveSceneAgain) {
    int menuRoots = 0;
    screen->Reload();
    ASSERT_TRUE(FramesUntil([&] {
        // The argument includes inactive objects, which is needed because the menu builds its
        // loading panel hidden. A count of 1 means that the old panel is gone and one new one
        // stands.
        menuRoots = static_cast<int>(engine.FindObjectsOfType<AsynLoadingScreen>(true).size());
        return engine.time.timeSinceLevelLoad == 0;
    }));
    EXPECT_EQ(engine.activeScene().name, "menu");
    EXPECT_EQ(menuRoots, 1);
}

class LoadingScreenTest : public ::testing::Test {
  protected:
    LoadingScreenTest() {
        engine.RegisterScene({"boot", nullptr, [this](Engine& e, std::any&) {
                                  GameObject* o = e.CreateObject("Loading");
                                  screen = o->AddComponent<LoadingScreen>();
                                  screen->SliderImg = e.CreateObject("Slider", o)->AddComponent<Image>();
                                  screen->LoadingText = e.CreateObject("Text", o)->AddComponent<Text>();
                                  screen->maxtime = maxtime;
                              }});
        engine.RegisterScene(
            {"mainMenu", nullptr, [](Engine& e, std::any&) { e.CreateObject("menu root"); }});
    }
    // The duration is stored first because the scene's builder copies it into the screen during
    // LoadScene.
    void Boot(float seconds) {
        maxtime = seconds;
        engine.time.timeScale = 0;  // the screen restores normal speed
        engine.LoadScene("boot");
    }
    float maxtime = 0;
    Engine engine;
    LoadingScreen* screen = nullptr;
};

TEST_F(LoadingScreenTest, AShortScreenSwitchesInTheFirstFrame) {
    // The count starts at 0.1 s, so both durations are already reached when the first frame is
    // counted.
    for (float seconds : {0.05f, 0.1f}) {
        Boot(seconds);
        EXPECT_FLOAT_EQ(engine.time.timeScale, 1.0f);
        engine.Frame(kFrame);
        EXPECT_EQ(engine.activeScene().name, "mainMenu") << seconds;
    }
}

TEST_F(LoadingScreenTest, AThreeSecondScreenCountsUpToAHundredPercent) {
    Boot(3.0f);
    // Turns empty when the switch destroys the screen; the plain pointer may be read only while
    // this is set.
    Ref<LoadingScreen> alive = screen;
    engine.Frame(kFrame);
    // The first frame adds 1/60 s to the starting 0.1 s: 0.1167 / 3 = 0.0389, which the text
    // rounds to 4.
    EXPECT_NEAR(screen->SliderImg->fillAmount(), (0.1f + kFrame) / 3.0f, 1e-6);
    EXPECT_EQ(screen->LoadingText->text, "4 %");  // a little over 3 %, rounded
    std::string last;
    // Starts at 1 for the frame already run above.
    int frames = 1;
    while (alive && frames < 1000) {
        // Read before the frame is run, because that frame may destroy the text; the last value
        // kept is what the player saw before the switch.
        last = screen->LoadingText->text;
        engine.Frame(kFrame);
        ++frames;
    }
    EXPECT_EQ(last, "100 %");
    EXPECT_EQ(engine.activeScene().name, "mainMenu");
    EXPECT_NEAR(frames, 176, 1);  // 2.9 s of counting at 60 frames a second, then the switch
}

}  // namespace
}  // namespace velmora
