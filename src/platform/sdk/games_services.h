// The games-services platform as the game sees it: sign-in, score reports, leaderboard and
// achievement screens.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace velmora {

// How the game starts the platform. The platform's default gives every field its value.
struct GamesClientConfiguration {
    std::string playerName;  // the name the local player's scores are listed under
};

struct LeaderboardRow {
    int rank = 0;  // from 1
    std::string playerName;
    int64_t score = 0;
};

// A leaderboard as its screen lists it: best score first.
struct LeaderboardScreen {
    std::string leaderboardId;
    std::vector<LeaderboardRow> rows;
};

struct AchievementInfo {
    std::string id;
    std::string name;
};

struct AchievementsScreen {
    std::vector<AchievementInfo> achievements;
};

// A screen of the platform, shown over the game until the player closes it.
using GamesScreen = std::variant<LeaderboardScreen, AchievementsScreen>;

// Completions run on the main thread during a frame, never from inside the call that started
// them; `true` means the operation took effect.
using GamesCompletion = std::function<void(bool success)>;

class GamesServices {
  public:
    virtual ~GamesServices() = default;
    // The platform's own trace lines in the debug log.
    virtual void SetDebugLogging(bool enabled) = 0;
    virtual GamesClientConfiguration DefaultConfiguration() const = 0;
    virtual void Initialize(const GamesClientConfiguration& configuration) = 0;
    // Makes this the platform that score reports and screens go to.
    virtual void Activate() = 0;
    virtual void SignIn(GamesCompletion completion) = 0;
    // The local user's signed-in flag.
    virtual bool IsSignedIn() const = 0;
    virtual void ReportScore(std::string_view leaderboardId, int64_t score, GamesCompletion completion) = 0;
    virtual void ShowLeaderboard(std::string_view leaderboardId) = 0;
    virtual void ShowAchievements() = 0;
};

}  // namespace velmora
