// The gameplay scene as the game builds it: one scene for all twenty missions.
#include <gtest/gtest.h>

#include "support/game_statics.h"

#include "ai/ai.h"
#include "app/game_host.h"
#include "app/screen_dump.h"
#include "support/player_taps.h"
#include "earnings/api_manager.h"
#include "level/level_manager.h"
#include "platform/core/log.h"
#include "scenes/scenes.h"
#include "services/ad_mob.h"
#include "services/leaderboard_manager.h"
#include "shooter/player_controller.h"
#include "support/temp_dir.h"

namespace velmora {
namespace {

constexpr float kFrame = 1.0f / 60;

class GameplaySceneTest : public ::testing::Test {
protected:
    GameplaySceneTest() {
        Debug::SetConsoleEnabled(false);
        Reset();
    }
    ~GameplaySceneTest() override {
        taps.Reset();
        host.reset();
        Reset();
        Debug::SetConsoleEnabled(true);
    }
    static void Reset() { test::ResetGameStatics(); }
    // Opens mission `mission` directly, as the mission select leaves the stored settings.
    void Open(int mission) {
        app::Options options;
        options.headless = true;
        options.offline = true;
        options.dataDir = data.path().string();
        options.configFile = (data / "none.conf").string();
        taps.Reset();
        host = std::make_unique<app::GameHost>(options);
        engine().settings().SetInt("Levels", mission);
        engine().LoadScene(scenes::kGameplayScene);
        Frames(1);
    }
    Engine& engine() { return host->engine(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine().Frame(kFrame);
    }
    bool Shown(const std::string& path) { return engine().Find(path) != nullptr; }
    Level_Manager& Level() { return *engine().FindObjectOfType<Level_Manager>(); }

    test::TempDir data;
    std::unique_ptr<app::GameHost> host;
    test::PlayerTaps taps;  // after the host, so that it ends first
};

// The kill target that wins a mission is the number of enemies its group holds.
TEST_F(GameplaySceneTest, EveryMissionsGroupHoldsAsManyEnemiesAsItsKillTarget) {
    Open(1);
    for (size_t i = 0; i < kLevelTable.size(); ++i) {
        GameObject* group = Level().L[i].Get();
        ASSERT_NE(group, nullptr) << "mission " << i + 1;
        EXPECT_EQ(static_cast<int>(group->GetComponentsInChildren<AI>(true).size()), kLevelTable[i].totalEnemy)
            << "mission " << i + 1;
    }
}

TEST_F(GameplaySceneTest, AMissionOpensOnItsBriefingWithThePlayerAtItsMarker) {
    Open(4);
    EXPECT_EQ(engine().activeScene().name, scenes::kGameplayScene);
    EXPECT_TRUE(Shown("Canvas/InstructionPanel"));
    EXPECT_FALSE(Shown("Canvas/Hud/CrossHair"));
    EXPECT_TRUE(Shown("envirnment2"));
    EXPECT_FALSE(Shown("envirnment1"));
    GameObject* player = engine().FindWithTag("Player");
    ASSERT_NE(player, nullptr);
    const Vec3 marker = engine().Find("SpawnMarkers/RL4")->transform.position();
    EXPECT_NEAR(glm::distance(player->transform.position(), marker), 0, 0.5f);
    EXPECT_EQ(engine().Find("Canvas/Hud/EnemyCount/Count")->GetComponent<Text>()->text, "0/6");

    Frames(400);  // the briefing types itself out
    Text* objective = engine().Find("Canvas/InstructionPanel/Objective")->GetComponent<Text>();
    EXPECT_EQ(objective->text,
              "Criminals are going to kidnap a little girl, go the crime spot and save the girl from kidnappers.");
    ASSERT_EQ(taps.Press(engine(), "BriefingOK"), "");
    Frames(1);
    EXPECT_FALSE(Shown("Canvas/InstructionPanel"));
    EXPECT_TRUE(Shown("Canvas/Hud/CrossHair"));
    EXPECT_TRUE(Shown("EnemyGroups/L4"));
    Frames(60);
    EXPECT_EQ(Level().Timertext->text, "2:49");
}

TEST_F(GameplaySceneTest, EveryMissionStartsWithOneHealthKitThatHealsOnce) {
    Open(2);
    EXPECT_EQ(engine().settings().GetInt("Health"), 1);
    Frames(400);
    ASSERT_EQ(taps.Press(engine(), "BriefingOK"), "");
    Frames(2);
    auto* player = engine().FindWithTag("Player")->GetComponent<PlayerController>();
    player->hitPoints = 40;
    ASSERT_EQ(taps.Press(engine(), "HealthKit"), "");
    EXPECT_FLOAT_EQ(player->hitPoints, 100);
    EXPECT_EQ(engine().settings().GetInt("Health"), 0);
    player->hitPoints = 40;
    taps.Press(engine(), "HealthKit");
    EXPECT_FLOAT_EQ(player->hitPoints, 40);  // none left in this mission
}

TEST_F(GameplaySceneTest, LaterMissionsBriefWithTheirOwnTexts) {
    Open(16);
    Frames(600);
    const std::string typed = engine().Find("Canvas/InstructionPanel/Objective")->GetComponent<Text>()->text;
    EXPECT_EQ(typed, "The gang's lieutenants meet at the helipad tonight. Catch them all in one place.");
}

TEST_F(GameplaySceneTest, PauseShowsTheEarningsAndResumeGoesOn) {
    Open(1);
    Frames(400);
    ASSERT_EQ(taps.Press(engine(), "BriefingOK"), "");
    Frames(30);
    ASSERT_EQ(taps.Press(engine(), "PauseButton"), "");
    Frames(1);
    EXPECT_TRUE(Shown("Canvas/PausePanel"));
    EXPECT_EQ(engine().Find("Canvas/PausePanel/Earning")->GetComponent<Text>()->text.rfind("Your Earning $:", 0), 0u);
    const float left = Level().time;
    Frames(60);
    EXPECT_FLOAT_EQ(Level().time, left);
    ASSERT_EQ(taps.Press(engine(), "Resume"), "");
    Frames(60);
    EXPECT_LT(Level().time, left);
}

TEST_F(GameplaySceneTest, EveryMissionHasItsMarkerAndEnemyGroup) {
    Open(1);
    for (int n = 1; n <= 20; ++n) {
        EXPECT_TRUE(Level().RL[static_cast<size_t>(n - 1)]) << n;
        ASSERT_TRUE(Level().L[static_cast<size_t>(n - 1)]) << n;
        EXPECT_EQ(Level().L[static_cast<size_t>(n - 1)]->name, "L" + std::to_string(n));
    }
}

}  // namespace
}  // namespace velmora
