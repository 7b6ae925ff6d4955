// Tests of the games-services ids: each from its setting, else its default.
#include "services/gpgs_ids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/config.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace velmora {
namespace {

// Runs the id readers through one table that pairs each with its setting key and default, so the
// same loops cover them all. The readers take no argument, so a test builds its Engine, and
// provides its Config if it needs one, before it reads an id.
struct IdCase {
    std::function<std::string()> read;
    std::string_view setting;
    std::string_view fallback;
};

const std::vector<IdCase>& Ids() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<IdCase> ids = {
        {&GPGSIds::leaderboard_highcash, "gpgs_leaderboard_highcash", GPGSIds::kHighCashDefault},
        {&GPGSIds::achievement_high_cash_achiever, "gpgs_achievement_high_cash_achiever",
         GPGSIds::kHighCashAchieverDefault},
        {&GPGSIds::leaderboard_newhs, "gpgs_leaderboard_newhs", GPGSIds::kNewHsDefault},
        {&GPGSIds::achievement_highscoreposted, "gpgs_achievement_highscoreposted",
         GPGSIds::kHighscorePostedDefault},
    };
    return ids;
}

TEST(GamesIdsTest, DefaultsWithoutASettingsFile) {
    Engine engine;
    std::vector<std::string> seen;
    for (const IdCase& c : Ids()) {
        EXPECT_EQ(c.read(), c.fallback);
        seen.push_back(c.read());
    }
    // std::unique drops only neighbouring duplicates, so equal ids must first be brought together
    // by sorting.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());  // four different ids
}

TEST(GamesIdsTest, EachIdComesFromItsOwnSetting) {
    Engine engine;
    auto config = std::make_shared<Config>();
    engine.Provide<Config>(config);
    // Every setting is written before any is read, so a reader with the wrong key would return
    // another id's text. The outer spaces check the trimming.
    for (const IdCase& c : Ids()) config->Set(c.setting, "  id-" + std::string(c.setting) + " ");
    for (const IdCase& c : Ids()) EXPECT_EQ(c.read(), "id-" + std::string(c.setting));
}

TEST(GamesIdsTest, BlankSettingFallsBackToTheDefaultWithAWarning) {
    Debug::SetConsoleEnabled(false);
    Debug::LogCapture log;
    Engine engine;
    auto config = std::make_shared<Config>();
    engine.Provide<Config>(config);
    // Three spaces trim to nothing, which counts as empty.
    config->Set("gpgs_leaderboard_highcash", "   ");
    EXPECT_EQ(GPGSIds::leaderboard_highcash(), GPGSIds::kHighCashDefault);
    EXPECT_TRUE(log.Contains("gpgs_leaderboard_highcash is empty"));
    EXPECT_EQ(GPGSIds::leaderboard_newhs(), GPGSIds::kNewHsDefault);  // unset: no warning needed
}

}  // namespace
}  // namespace velmora
