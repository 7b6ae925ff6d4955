// The local games-services platform: sign-in timing, stored leaderboards and the screens.
#include "platform/sdk/games_services_local.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <utility>

#include "platform/core/config.h"
#include "platform/core/config_keys.h"
#include "platform/core/event.h"
#include "platform/core/log.h"

namespace velmora {

namespace {

// Runs a stand-alone games platform whose results all arrive through one delayed queue. SignIn and
// ReportScore put a closure in pending_ through Complete, and PostUpdate runs it once its
// real-time due point has passed, so callers get their answer in a later step and not inside the
// call. Scores live as text in the engine's settings store and are parsed afresh on each read.
// Initialize must come before SignIn, and both Activate and a successful sign-in before score
// reports or screens take effect.
std::string ScoreKey(std::string_view leaderboardId) {
    return std::string(LocalGamesServices::kScoreKeyPrefix) + std::string(leaderboardId);
}

// Parts that are not whole numbers (a hand-edited store) are skipped rather than trusted.
std::vector<int64_t> ParseScores(std::string_view text) {
    std::vector<int64_t> scores;
    while (!text.empty()) {
        const size_t comma = text.find(',');
        const std::string_view part = text.substr(0, comma);
        int64_t value = 0;
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        // The end check rejects partly numeric parts and the error check rejects values beyond
        // int64_t: "30,4x,,10" yields 30 and 10.
        if (error == std::errc() && end == part.data() + part.size() && !part.empty())
            scores.push_back(value);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    // Sorting must precede unique, which removes only neighbouring duplicates; ReportScore's
    // binary search also relies on this descending order.
    std::sort(scores.begin(), scores.end(), std::greater<>());
    scores.erase(std::unique(scores.begin(), scores.end()), scores.end());
    return scores;
}

}  // namespace

LocalGamesSettings LocalGamesSettings::FromConfig(const Config* config) {
    LocalGamesSettings s;
    if (!config) return s;
    const double delay = config->GetNumber(config::kGamesSignInDelaySeconds, s.signInDelaySeconds);
    s.signInDelaySeconds = std::isnan(delay) ? 0.0 : std::max(delay, 0.0);
    s.playerName = config->GetString(config::kGamesPlayerName, s.playerName);
    return s;
}

LocalGamesServices::LocalGamesServices(Engine& engine, LocalGamesSettings gamesSettings)
    : settings(std::move(gamesSettings)), engine_(engine) {}

LocalGamesServices::~LocalGamesServices() {
    engine_.RemoveSystem(this);
}

std::shared_ptr<LocalGamesServices> LocalGamesServices::Install(Engine& engine) {
    auto platform =
        std::make_shared<LocalGamesServices>(engine, LocalGamesSettings::FromConfig(engine.Get<Config>()));
    engine.Provide<LocalGamesServices>(platform);
    engine.Provide<GamesServices>(platform);
    // The engine is handed a raw pointer here, which is why the destructor removes the system
    // again.
    engine.AddSystem(platform.get());
    return platform;
}

void LocalGamesServices::Trace(const std::string& line) const {
    if (debugLogging_) Debug::Log("GamesServices: " + line);
}

void LocalGamesServices::Complete(double delaySeconds, std::function<void()> finish) {
    // Even a zero delay only queues the closure, so it waits for PostUpdate.
    pending_.push_back({engine_.time.realtimeSinceStartup + delaySeconds, std::move(finish)});
}

GamesClientConfiguration LocalGamesServices::DefaultConfiguration() const {
    return GamesClientConfiguration{settings.playerName};
}

void LocalGamesServices::Initialize(const GamesClientConfiguration& configuration) {
    initialized_ = true;
    playerName_ = configuration.playerName.empty() ? settings.playerName : configuration.playerName;
    Trace("initialised for " + playerName_);
}

void LocalGamesServices::SignIn(GamesCompletion completion) {
    ++signInsStarted_;
    if (!initialized_) {
        Trace("sign-in refused: the platform is not initialised");
        Complete(0, [completion = std::move(completion)] {
            if (completion) completion(false);
        });
        return;
    }
    Trace("signing in " + playerName_);
    // The outcome is read when the delay ends, so SetSignInSucceeds still affects a sign-in under
    // way. The result overwrites the flag: a failed repeat sign-in clears an earlier success.
    Complete(settings.signInDelaySeconds, [this, completion = std::move(completion)] {
        signedIn_ = signInSucceeds_;
        Trace(signedIn_ ? "signed in " + playerName_ : "sign-in failed");
        if (completion) completion(signedIn_);
    });
}

std::vector<int64_t> LocalGamesServices::Scores(std::string_view leaderboardId) const {
    return ParseScores(engine_.settings().GetString(ScoreKey(leaderboardId)));
}

void LocalGamesServices::StoreScores(std::string_view leaderboardId, const std::vector<int64_t>& scores) {
    std::string text;
    for (int64_t score : scores) {
        if (!text.empty()) text += ',';
        text += std::to_string(score);
    }
    engine_.settings().SetString(ScoreKey(leaderboardId), text);
}

void LocalGamesServices::ReportScore(std::string_view leaderboardId, int64_t score,
                                     GamesCompletion completion) {
    bool stored = false;
    // initialized_ needs no test here, since signedIn_ can become true only through a sign-in
    // begun after Initialize.
    if (!active_ || !signedIn_) {
        Trace("score report refused: " + std::string(active_ ? "not signed in" : "not the active platform"));
    } else if (leaderboardId.empty()) {
        Trace("score report refused: no leaderboard id");
    } else {
        std::vector<int64_t> scores = Scores(leaderboardId);
        if (std::find(scores.begin(), scores.end(), score) == scores.end()) {
            // With descending scores, upper_bound finds the first smaller one: 40 reported to
            // 50,30,10 goes before 30, giving 50,40,30,10.
            scores.insert(std::upper_bound(scores.begin(), scores.end(), score, std::greater<>()), score);
            // A score below a full table lands in eleventh place and is cut here, yet the report
            // can still succeed.
            if (scores.size() > kRowsKept) scores.resize(kRowsKept);
            StoreScores(leaderboardId, scores);
        }
        // A write the store could not make durable is a failed report, not a success.
        stored = engine_.settings().Healthy();
        Trace("score " + std::to_string(score) + (stored ? " reported to " : " not stored for ") +
              std::string(leaderboardId));
    }
    // The result is fixed now and only its delivery waits, so later changes to the store or
    // sign-in do not alter it.
    Complete(0, [stored, completion = std::move(completion)] {
        if (completion) completion(stored);
    });
}

void LocalGamesServices::ShowLeaderboard(std::string_view leaderboardId) {
    if (!active_ || !signedIn_) {
        Trace("leaderboard screen refused: not signed in");
        return;
    }
    if (leaderboardId.empty()) {
        Trace("leaderboard screen refused: no leaderboard id");
        return;
    }
    LeaderboardScreen screen{std::string(leaderboardId), {}};
    int rank = 0;
    // The rows are a snapshot, ranked from 1, all under the current player name because the store
    // holds scores without names.
    for (int64_t score : Scores(leaderboardId)) screen.rows.push_back({++rank, playerName_, score});
    screen_ = std::move(screen);
}

void LocalGamesServices::ShowAchievements() {
    if (!active_ || !signedIn_) {
        Trace("achievements screen refused: not signed in");
        return;
    }
    screen_ = AchievementsScreen{achievements_};
}

void LocalGamesServices::DefineAchievement(std::string id, std::string name) {
    achievements_.push_back({std::move(id), std::move(name)});
}

void LocalGamesServices::PostUpdate() {
    const double now = engine_.time.realtimeSinceStartup;
    std::vector<Pending> due;
    // Due entries move to a separate list before any runs, so a completion that starts another
    // operation can append to pending_ without disturbing this walk.
    std::erase_if(pending_, [&](const Pending& p) {
        if (p.due > now + GameTime::kWaitEpsilon) return false;
        due.push_back(p);
        return true;
    });
    // Entries are queued in call order, not due order: a sign-in due at 10.5 may precede a report
    // due at 10.4, and the report must run first. Stability keeps call order among equal times.
    std::stable_sort(due.begin(), due.end(),
                     [](const Pending& a, const Pending& b) { return a.due < b.due; });
    // What a completion starts waits at least for the next frame.
    for (const Pending& p : due) InvokeGuarded(p.finish);
}

}  // namespace velmora
