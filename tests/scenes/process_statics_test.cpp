// One reset sets every piece of the game's process-wide state back to a fresh process's.
#include <gtest/gtest.h>

#include "camera/smooth_camera_advanced.h"
#include "earnings/api_manager.h"
#include "level/level_manager.h"
#include "platform/core/engine.h"
#include "platform/core/process_statics.h"
#include "services/ad_mob.h"
#include "services/leaderboard_manager.h"

namespace velmora {
namespace {

TEST(GameStaticsTest, OneResetClearsTheLevelTheCameraTheAdvertsTheLeaderboardAndTheLedger) {
    Engine engine;
    GameObject* rig = engine.CreateObject("rig");
    SmoothCameraAdvanced::instance = rig->AddComponent<SmoothCameraAdvanced>();
    Level_Manager::deathCount = 4;
    Level_Manager::headSots = 2;
    Level_Manager::LevelNumber = 9;
    AdMob::adPosition = AdPosition::Bottom;
    LeaderboardManager::once = true;
    Apis::ApiManager* ledger = &Apis::ApiManager::Instance();
    ledger->isGameStartted = true;

    ProcessStatics::ResetAll();

    EXPECT_EQ(SmoothCameraAdvanced::instance.Get(), nullptr);
    EXPECT_EQ(Level_Manager::deathCount, 0);
    EXPECT_EQ(Level_Manager::headSots, 0);
    EXPECT_EQ(Level_Manager::LevelNumber, 0);
    EXPECT_EQ(AdMob::adPosition, AdPosition::Top);
    EXPECT_FALSE(LeaderboardManager::once);
    EXPECT_FALSE(Apis::ApiManager::Instance().isGameStartted);
}

}  // namespace
}  // namespace velmora
