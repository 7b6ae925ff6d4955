// The cash leaderboard component.
#include "services/leaderboard_manager.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/process_statics.h"
#include "platform/sdk/games_services.h"
#include "services/gpgs_ids.h"

namespace velmora {

// Connects the game to the engine's GamesServices: Start sets the platform up and begins the
// sign-in, after which score posts and the two screens go through. Those calls look the platform
// up afresh and check its signed-in flag first, so one made before the sign-in has finished is
// dropped, not queued. The static flag belongs to the process rather than to a component, so it
// outlives each instance.
bool LeaderboardManager::once = false;

void LeaderboardManager::ResetForTests() {
    once = false;
}
// The constant is there for its initialiser, which hands the reset function to ProcessStatics.
[[maybe_unused]] const bool kStaticsRegistered =
    ProcessStatics::Register("LeaderboardManager", &LeaderboardManager::ResetForTests);

bool LeaderboardManager::IsSignedIn() {
    // A static method has no component to ask for its engine, so it takes the current one, which
    // may be null.
    Engine* engine = Engine::Current();
    GamesServices* platform = engine ? engine->Get<GamesServices>() : nullptr;
    return platform && platform->IsSignedIn();
}

GamesServices* LeaderboardManager::Platform() const {
    GamesServices* platform = GetEngine().Get<GamesServices>();
    if (!platform) Debug::LogWarning("LeaderboardManager: no games-services platform is installed");
    return platform;
}

void LeaderboardManager::Start() {
    GamesServices* platform = Platform();
    if (!platform) return;
    platform->SetDebugLogging(true);
    platform->Initialize(platform->DefaultConfiguration());
    platform->Activate();
    // Every scene that holds the component sets the platform up again, but the player is asked to
    // sign in once per run.
    if (once) return;
    // Set before the answer arrives, so a failed sign-in is not tried again by a later Start.
    once = true;
    platform->SignIn([](bool success) { Debug::Log(success ? "Login Success" : "Login Failed"); });
}

void LeaderboardManager::Report(int64_t score) {
    GamesServices* platform = Platform();
    if (!platform || !platform->IsSignedIn()) return;
    platform->ReportScore(GPGSIds::leaderboard_highcash(), score, [](bool success) {
        Debug::Log(success ? "Update Score Success" : "Update Score Fail");
    });
}

void LeaderboardManager::postScore(int64_t score) {
    Report(score);
}

void LeaderboardManager::AddScoreToLeaderBoard() {
    Report(100);
}

void LeaderboardManager::showLeaderboard() {
    Debug::Log("learderboard");
    GamesServices* platform = Platform();
    if (platform && platform->IsSignedIn()) platform->ShowLeaderboard(GPGSIds::leaderboard_highcash());
}

void LeaderboardManager::showAchievement() {
    GamesServices* platform = Platform();
    if (!platform || !platform->IsSignedIn()) {
        Debug::Log("Achievements unathenticates");
        return;
    }
    platform->ShowAchievements();
    Debug::Log("Achievements");
}

}  // namespace velmora
