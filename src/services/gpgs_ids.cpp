// The games-services ids, read from the settings file of the running engine.
#include "services/gpgs_ids.h"

#include "platform/core/config.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace velmora {

namespace {

std::string Trimmed(std::string_view s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(b, e - b + 1));
}

// A blank setting would post to a leaderboard that does not exist; it falls back to the default.
std::string Id(std::string_view setting, std::string_view fallback) {
    Engine* engine = Engine::Current();
    const Config* config = engine ? engine->Get<Config>() : nullptr;
    if (!config) return std::string(fallback);
    const auto value = config->Find(setting);
    if (!value) return std::string(fallback);
    std::string id = Trimmed(*value);
    if (id.empty()) {
        Debug::LogWarning(std::string(setting) + " is empty; using " + std::string(fallback));
        return std::string(fallback);
    }
    return id;
}

}  // namespace

std::string GPGSIds::leaderboard_highcash() {
    return Id(kHighCashSetting, kHighCashDefault);
}

std::string GPGSIds::achievement_high_cash_achiever() {
    return Id(kHighCashAchieverSetting, kHighCashAchieverDefault);
}

std::string GPGSIds::leaderboard_newhs() {
    return Id(kNewHsSetting, kNewHsDefault);
}

std::string GPGSIds::achievement_highscoreposted() {
    return Id(kHighscorePostedSetting, kHighscorePostedDefault);
}

}  // namespace velmora
