// Tests of the games-services sign-in screen: on to the leaderboard scene, or the red failure text.
#include "services/play_games_controller.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/sdk/games_services_local.h"
#include "services/leaderboard_manager.h"

namespace velmora {
namespace {

// Plays the sign-in screen through to its answer, using a controller, its text and the local
// platform, whose reply arrives some frames after the request. Success loads the leaderboard scene
// by name, while failure keeps the scene and changes the text. The tests choose the answer before
// running frames, and some leave the scene or remove the text while the reply is pending.
constexpr float kFrame = 0.25f;

class PlayGamesControllerTest : public testing::Test {
  protected:
    PlayGamesControllerTest() {
        Debug::SetConsoleEnabled(false);
        LeaderboardManager::ResetForTests();
        engine.RegisterScene({"signIn", nullptr, [this](Engine& e, std::any&) {
                                  GameObject* screen = e.CreateObject("Sign-in");
                                  text = e.CreateObject("Main Text", screen)->AddComponent<Text>();
                                  controller = screen->AddComponent<PlayGamesController>();
                                  // Assigned after AddComponent has returned, so the controller
                                  // has its text only from this point, still before its first
                                  // frame.
                                  controller->mainText = text;
                              }});
        engine.RegisterScene(
            {"LeaderboardUI", nullptr, [](Engine& e, std::any&) { e.CreateObject("Board"); }});
        engine.RegisterScene({"elsewhere", nullptr, [](Engine& e, std::any&) { e.CreateObject("Other"); }});
    }
    ~PlayGamesControllerTest() override { LeaderboardManager::ResetForTests(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(kFrame);
    }

    Engine engine;
    std::shared_ptr<LocalGamesServices> platform = LocalGamesServices::Install(engine);
    Debug::LogCapture log;
    Text* text = nullptr;
    PlayGamesController* controller = nullptr;
};

TEST_F(PlayGamesControllerTest, SuccessfulSignInMovesOnToTheLeaderboardScene) {
    engine.LoadScene("signIn");
    // Two frames start the sign-in without finishing it; the two further down bring the answer.
    Frames(2);
    EXPECT_TRUE(platform->Initialized());
    EXPECT_TRUE(platform->Active());
    EXPECT_EQ(engine.activeScene().name, "signIn");  // the answer is still on its way
    Frames(2);
    EXPECT_EQ(log.Count("Logged in to Google Play Games Services"), 1);
    EXPECT_EQ(engine.activeScene().name, "LeaderboardUI");
}

TEST_F(PlayGamesControllerTest, FailedSignInShowsTheRedFailureText) {
    platform->SetSignInSucceeds(false);
    engine.LoadScene("signIn");
    Frames(4);
    EXPECT_EQ(log.Count("Unable to sign in to Google Play Games Services"), 1);
    EXPECT_EQ(text->text, "Could not login to Google Play Games Services");
    EXPECT_EQ(text->color, Color::Red());
    EXPECT_EQ(engine.activeScene().name, "signIn");
}

TEST_F(PlayGamesControllerTest, SignsInEveryTimeItStartsWhateverTheLeaderboardDid) {
    // This flag would keep the leaderboard component from signing in. The controller is expected
    // to ignore it, so both loads start a sign-in.
    LeaderboardManager::once = true;
    platform->SetSignInSucceeds(false);
    engine.LoadScene("signIn");
    Frames(4);
    engine.LoadScene("signIn");
    Frames(4);
    EXPECT_EQ(platform->SignInsStarted(), 2);
    EXPECT_EQ(log.Count("Unable to sign in to Google Play Games Services"), 2);
}

TEST_F(PlayGamesControllerTest, AnswerAfterThePlayerLeftChangesNothing) {
    engine.LoadScene("signIn");
    // The request is sent in this frame, and the scene is left before the answer comes.
    Frames(1);
    engine.LoadScene("elsewhere");
    // Long enough for the answer to arrive. Had it still been acted on, the active scene would now
    // be LeaderboardUI.
    Frames(4);
    EXPECT_EQ(engine.activeScene().name, "elsewhere");
}

TEST_F(PlayGamesControllerTest, MissingTextIsLoggedNotFatal) {
    platform->SetSignInSucceeds(false);
    engine.LoadScene("signIn");
    // LoadScene has already built the scene, so controller is set, but no frame has run yet. The
    // text object itself remains, which lets the last check see that it was not written to.
    controller->mainText = nullptr;
    Frames(4);
    EXPECT_EQ(log.Count("Unable to sign in to Google Play Games Services"), 1);
    EXPECT_TRUE(log.Contains("PlayGamesController: mainText is not set"));
    EXPECT_EQ(text->text, "");
}

}  // namespace
}  // namespace velmora
