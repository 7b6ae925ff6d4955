// The local games-services platform: sign-in after a delay, leaderboards kept in the settings store.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/save_keys.h"
#include "platform/sdk/games_services.h"

namespace velmora {

class Config;

// Tuning of the local platform, read from the settings file.
struct LocalGamesSettings {
    double signInDelaySeconds = 0.5;    // games_sign_in_delay_s: real time from SignIn to its result
    std::string playerName = "Player";  // games_player_name: the default configuration's name

    // The defaults above for every key the file does not set; a negative delay counts as 0.
    static LocalGamesSettings FromConfig(const Config* config);
};

// Each leaderboard keeps its kRowsKept best distinct scores in the engine's settings store, under
// kScoreKeyPrefix + the leaderboard id, as decimal integers separated by commas, best first; so
// they survive a restart. Sign-in needs Initialize first; score reports and screens need Activate,
// a signed-in player and (for leaderboards) an id, and are refused otherwise (a report completes
// with false, as does one the store could not make durable). The signed-in flag lasts for the life
// of the platform. Completions run in the engine's PostUpdate. Must not outlive its engine.
class LocalGamesServices final : public GamesServices, public EngineSystem {
  public:
    static constexpr std::string_view kScoreKeyPrefix = save::kLeaderboardPrefix;
    static constexpr size_t kRowsKept = 10;

    explicit LocalGamesServices(Engine& engine, LocalGamesSettings settings = {});
    ~LocalGamesServices() override;
    LocalGamesServices(const LocalGamesServices&) = delete;
    LocalGamesServices& operator=(const LocalGamesServices&) = delete;

    // Makes a platform with the settings of the engine's Config (defaults without one), provides
    // it to the engine (as GamesServices and as itself) and adds it to the frame.
    static std::shared_ptr<LocalGamesServices> Install(Engine& engine);

    void SetDebugLogging(bool enabled) override { debugLogging_ = enabled; }
    GamesClientConfiguration DefaultConfiguration() const override;
    void Initialize(const GamesClientConfiguration& configuration) override;
    void Activate() override { active_ = true; }
    void SignIn(GamesCompletion completion) override;
    bool IsSignedIn() const override { return signedIn_; }
    void ReportScore(std::string_view leaderboardId, int64_t score, GamesCompletion completion) override;
    void ShowLeaderboard(std::string_view leaderboardId) override;
    void ShowAchievements() override;

    LocalGamesSettings settings;

    // Achievements the platform knows, listed on its achievements screen in this order.
    void DefineAchievement(std::string id, std::string name);

    bool Initialized() const { return initialized_; }
    bool Active() const { return active_; }
    bool DebugLogging() const { return debugLogging_; }
    int SignInsStarted() const { return signInsStarted_; }
    // The stored scores of a leaderboard, best first.
    std::vector<int64_t> Scores(std::string_view leaderboardId) const;

    // What the front end shows, and the player's way out of it.
    const std::optional<GamesScreen>& CurrentScreen() const { return screen_; }
    void CloseScreen() { screen_.reset(); }

    // Test control: sign-ins that end from now on succeed or fail.
    void SetSignInSucceeds(bool succeeds) { signInSucceeds_ = succeeds; }

    void PostUpdate() override;

  private:
    struct Pending {
        double due = 0;  // realtimeSinceStartup
        std::function<void()> finish;
    };
    void Trace(const std::string& line) const;
    void Complete(double delaySeconds, std::function<void()> finish);
    void StoreScores(std::string_view leaderboardId, const std::vector<int64_t>& scores);

    Engine& engine_;
    bool debugLogging_ = false;
    bool initialized_ = false;
    bool active_ = false;
    bool signedIn_ = false;
    bool signInSucceeds_ = true;
    int signInsStarted_ = 0;
    std::string playerName_;
    std::vector<AchievementInfo> achievements_;
    std::vector<Pending> pending_;
    std::optional<GamesScreen> screen_;
};

}  // namespace velmora
