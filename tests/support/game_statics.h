// The game's process-wide state (the ledger, the advert wrapper, the leaderboard's sign-in guard,
// the level's statics), set back to a fresh process's, for fixtures that start the game anew.
#pragma once

#include "earnings/api_manager.h"
#include "level/level_manager.h"
#include "services/ad_mob.h"
#include "services/leaderboard_manager.h"

namespace velmora::test {

inline void ResetGameStatics() {
    Apis::ApiManager::ResetForTests();
    AdMob::ResetForTests();
    LeaderboardManager::ResetForTests();
    Level_Manager::ResetStatics();
}

}  // namespace velmora::test
