// The cash leaderboard as the game calls it: one sign-in per run, score posts and the two screens.
#pragma once

#include <cstdint>

#include "platform/core/component.h"

namespace velmora {

class GamesServices;

// Reaches the engine's GamesServices; without one installed every operation is skipped with a log
// line, as if the player were not signed in.
class LeaderboardManager : public Component {
  public:
    // True once a sign-in has been started in this run; kept across scene loads.
    static bool once;
    // Clears `once` (test fixtures).
    static void ResetForTests();
    // The platform's signed-in flag for the current engine; false without a platform.
    static bool IsSignedIn();

    void Start() override;

    // Reports `score` to the cash leaderboard when signed in.
    void postScore(int64_t score);
    void showLeaderboard();
    void showAchievement();
    // Reports the fixed score 100 to the cash leaderboard when signed in.
    void AddScoreToLeaderBoard();

  private:
    GamesServices* Platform() const;
    void Report(int64_t score);
};

}  // namespace velmora
