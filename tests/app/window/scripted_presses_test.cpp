// The command line's presses as every runner makes them: in order once the main menu is up, each
// waiting for its widget, through the same hit-test as a tap.
#include "app/window/scripted_presses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/render/screen_dump.h"
#include "app/runners/game_host.h"
#include "app/window/headless_screen.h"
#include "platform/core/log.h"
#include "scenes/scenes.h"
#include "support/game_statics.h"
#include "support/temp_dir.h"

namespace velmora::app {
namespace {

class ScriptedPressesTest : public ::testing::Test {
  protected:
    ScriptedPressesTest() {
        Debug::SetConsoleEnabled(false);
        test::ResetGameStatics();
        Options o;
        o.headless = true;
        o.offline = true;
        o.dataDir = data.path().string();
        o.configFile = (data / "none.conf").string();
        host = std::make_unique<GameHost>(o);
        std::string error;
        screen = HeadlessScreen::Open(host->engine(), &error);
        EXPECT_TRUE(screen) << error;
        host->Boot();
    }
    ~ScriptedPressesTest() override {
        screen.reset();
        host.reset();
        test::ResetGameStatics();
        Debug::SetConsoleEnabled(true);
    }
    // Frames the presses as a runner does, until they finish; returns the frames run.
    int Run(ScriptedPresses& presses, int limit = 60 * 60) {
        int frames = 0;
        for (; frames < limit; ++frames) {
            presses.BeforeFrame();
            if (presses.Finished()) break;
            screen->Frame();
            presses.AfterFrame(HeadlessScreen::kFrame);
        }
        return frames;
    }

    test::TempDir data;
    std::unique_ptr<GameHost> host;
    std::unique_ptr<HeadlessScreen> screen;
};

TEST_F(ScriptedPressesTest, WaitForTheMainMenuThenMakeEachPressInOrderWithItsFramesAfter) {
    ScriptedPresses presses(host->engine(), screen->ui(),
                            {{"CloseEarnings", std::nullopt}, {"Play", std::nullopt}});
    std::vector<std::string> made;
    std::vector<bool> shopShownWhenMade;
    presses.onMade = [&](const ScreenAction& a) {
        made.push_back(a.name);
        shopShownWhenMade.push_back(screen->ui().TapWidget("Right").empty());
    };
    EXPECT_FALSE(presses.UnderWay());  // the loading screen is up, not the menu
    Run(presses);
    ASSERT_TRUE(presses.Finished());
    EXPECT_FALSE(presses.failure());
    EXPECT_EQ(host->engine().activeScene().name, scenes::kMainMenuScene);
    EXPECT_EQ(made, (std::vector<std::string>{"CloseEarnings", "Play"}));
    EXPECT_EQ(shopShownWhenMade, (std::vector<bool>{false, true}));
}

TEST_F(ScriptedPressesTest, APressThatNeverBecomesPressableIsGivenUpAfterItsPatienceAndTheRestAreNotMade) {
    // The shop's Select is not on the menu's screen: it waits its ten seconds of frames, then ends.
    ScriptedPresses presses(
        host->engine(), screen->ui(),
        {{"CloseEarnings", std::nullopt}, {"Select", std::nullopt}, {"Play", std::nullopt}});
    std::vector<std::string> made;
    presses.onMade = [&](const ScreenAction& a) { made.push_back(a.name); };
    int menuFrame = -1, frames = 0;
    for (; frames < 60 * 60 && !presses.Finished(); ++frames) {
        presses.BeforeFrame();
        if (presses.Finished()) break;
        if (menuFrame < 0 && presses.UnderWay()) menuFrame = frames;
        screen->Frame();
        presses.AfterFrame(HeadlessScreen::kFrame);
    }
    ASSERT_TRUE(presses.failure());
    EXPECT_EQ(presses.failure()->first.name, "Select");
    EXPECT_EQ(presses.failure()->second, "not on the screen");
    EXPECT_EQ(made, std::vector<std::string>{"CloseEarnings"});
    // One frame for the menu, the press's half second, then ten seconds of waiting.
    const int waited = frames - menuFrame - 1 - kFramesAfterPress;
    EXPECT_GE(waited, static_cast<int>(kPressPatienceSeconds * 60) - 1);
    EXPECT_LE(waited, static_cast<int>(kPressPatienceSeconds * 60) + 2);
}

TEST_F(ScriptedPressesTest, TheBackKeyIsHeldForItsFramesThenLetGoAndOpensTheExitDialog) {
    ScriptedPresses presses(host->engine(), screen->ui(),
                            {{"CloseEarnings", std::nullopt}, {"back key", std::nullopt, true}});
    int framesHeld = 0;
    std::string screenWhenMade;
    presses.onMade = [&](const ScreenAction& a) {
        if (a.backKey) screenWhenMade = DumpScreen(host->engine());
    };
    for (int frame = 0; frame < 60 * 60; ++frame) {
        presses.BeforeFrame();
        if (presses.Finished()) break;
        screen->Frame();
        framesHeld += host->engine().input.GetKey(KeyCode::Escape);
        presses.AfterFrame(HeadlessScreen::kFrame);
    }
    EXPECT_FALSE(presses.failure());
    EXPECT_EQ(framesHeld, kBackKeyFrames);
    EXPECT_NE(screenWhenMade.find("button ExitYes"), std::string::npos) << screenWhenMade;
}

}  // namespace
}  // namespace velmora::app
