// Reading and writing the progress record and the events of an upload.
#include "server/progress_record.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

namespace velmora::server {

namespace {

using nlohmann::json;

constexpr std::array<std::string_view, 12> kPlayerSettingKeys{
    "settings.aimHold",    "settings.aimSensitivity", "settings.autoFire",   "settings.controlOpacity",
    "settings.invertLook", "settings.leftHanded",     "settings.lookCurve",  "settings.lookSensitivity",
    "settings.padInvert",  "settings.padSensitivity", "settings.secondFire", "settings.touchLayout"};

constexpr double kMaxBestSeconds = 3600;

// The reason an input is refused, or nothing.
using Problem = std::optional<std::string>;

Problem ReadInt(const json& object, const char* key, std::int64_t low, std::int64_t high, std::int64_t& out) {
    const auto it = object.find(key);
    if (it == object.end()) return std::string("missing \"") + key + "\"";
    if (!it->is_number_integer()) return std::string("\"") + key + "\" must be an integer";
    if (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
        return std::string("\"") + key + "\" is out of range";
    const auto value = it->get<std::int64_t>();
    if (value < low || value > high) return std::string("\"") + key + "\" is out of range";
    out = value;
    return std::nullopt;
}

Problem ReadSmall(const json& object, const char* key, int low, int high, int& out) {
    std::int64_t value = 0;
    if (auto problem = ReadInt(object, key, low, high, value)) return problem;
    out = static_cast<int>(value);
    return std::nullopt;
}

Problem ReadShopIndices(const json& array, const char* what, std::vector<int>& out) {
    if (!array.is_array() || array.size() > kWeaponPrices.size())
        return std::string("\"") + what + "\" must be a list of shop indices";
    for (const auto& entry : array) {
        if (!entry.is_number_integer()) return std::string("\"") + what + "\" must hold integers";
        const auto index = entry.get<std::int64_t>();
        if (index < 0 || index >= static_cast<std::int64_t>(kWeaponPrices.size()))
            return std::string("\"") + what + "\" holds an unknown weapon";
        if (std::find(out.begin(), out.end(), index) != out.end())
            return std::string("\"") + what + "\" holds a weapon twice";
        out.push_back(static_cast<int>(index));
    }
    std::sort(out.begin(), out.end());
    return std::nullopt;
}

bool IsEventIdChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':' ||
           c == '_' || c == '-';
}

Problem ReadEvent(const json& entry, ProgressEvent& event) {
    if (!entry.is_object()) return "an event must be an object";
    const auto id = entry.find("id");
    if (id == entry.end() || !id->is_string()) return "an event needs a text \"id\"";
    event.id = id->get<std::string>();
    if (event.id.empty() || event.id.size() > 48 ||
        !std::all_of(event.id.begin(), event.id.end(), IsEventIdChar))
        return "an event id is 1 to 48 of letters, digits, ':', '_' and '-'";
    const auto kind = entry.find("kind");
    if (kind == entry.end() || !kind->is_string()) return "an event needs a text \"kind\"";
    const std::string& name = kind->get_ref<const std::string&>();
    constexpr std::int64_t kMaxCoins = std::numeric_limits<std::int32_t>::max();
    if (name == "purchase") {
        event.kind = EventKind::Purchase;
        if (auto p = ReadInt(entry, "coins", -kMaxCoins, 0, event.coins)) return p;
        return ReadSmall(entry, "weapon", 1, static_cast<int>(kWeaponPrices.size()) - 1, event.weapon);
    }
    if (auto p = ReadInt(entry, "coins", 0, kMaxCoins, event.coins)) return p;
    if (name == "win") {
        event.kind = EventKind::Win;
        return ReadSmall(entry, "mission", 1, kMissions, event.mission);
    }
    if (name == "daily") {
        event.kind = EventKind::Daily;
        const auto date = entry.find("date");
        if (date == entry.end() || !date->is_string() || !CalendarDay(date->get<std::string>()))
            return "a daily event needs a \"date\" YYYY-MM-DD";
        event.date = date->get<std::string>();
        return ReadSmall(entry, "day", 1, static_cast<int>(kDailyCoins.size()), event.day);
    }
    if (name == "video") {
        event.kind = EventKind::Video;
        return std::nullopt;
    }
    if (name == "start") {
        event.kind = EventKind::Start;
        return std::nullopt;
    }
    if (name == "opening") {
        event.kind = EventKind::Opening;
        if (auto p = ReadSmall(entry, "unlock", 0, kMissions, event.unlock)) return p;
        const auto weapons = entry.find("weapons");
        if (weapons == entry.end()) return "an opening event needs \"weapons\"";
        return ReadShopIndices(*weapons, "weapons", event.weapons);
    }
    return "unknown event kind";
}

Problem ReadProgress(const json& object, Progress& progress) {
    if (!object.is_object()) return "\"progress\" must be an object";
    if (auto p = ReadInt(object, "coins", 0, std::numeric_limits<std::int32_t>::max(), progress.coins))
        return p;
    if (auto p = ReadSmall(object, "unlock", 0, kMissions, progress.unlock)) return p;
    const auto missions = object.find("missions");
    if (missions == object.end() || !missions->is_array() || missions->size() > kMissions)
        return "\"missions\" must be a list of at most 20";
    for (const auto& entry : *missions) {
        if (!entry.is_object()) return "a mission must be an object";
        MissionProgress mission;
        if (auto p = ReadSmall(entry, "mission", 1, kMissions, mission.mission)) return p;
        if (auto p = ReadSmall(entry, "stars", 0, 3, mission.stars)) return p;
        const auto best = entry.find("best");
        if (best == entry.end() || !best->is_number()) return "a mission needs a number \"best\"";
        mission.bestSeconds = best->get<double>();
        if (!std::isfinite(mission.bestSeconds) || mission.bestSeconds < 0 ||
            mission.bestSeconds > kMaxBestSeconds)
            return "\"best\" is out of range";
        for (const auto& other : progress.missions)
            if (other.mission == mission.mission) return "a mission is listed twice";
        progress.missions.push_back(mission);
    }
    std::sort(progress.missions.begin(), progress.missions.end(),
              [](const auto& a, const auto& b) { return a.mission < b.mission; });
    const auto weapons = object.find("weapons");
    if (weapons == object.end()) return "missing \"weapons\"";
    if (auto p = ReadShopIndices(*weapons, "weapons", progress.weapons)) return p;
    if (auto p = ReadSmall(object, "equipped", 0, 100, progress.equipped)) return p;
    if (std::find(kWeaponNumbers.begin(), kWeaponNumbers.end(), progress.equipped) == kWeaponNumbers.end())
        return "\"equipped\" is no weapon of the shop";
    const auto settings = object.find("settings");
    if (settings != object.end()) {
        if (!settings->is_object() || settings->size() > kMaxSettings)
            return "\"settings\" must be an object";
        for (const auto& [key, value] : settings->items()) {
            if (!IsPlayerSettingKey(key)) return "\"settings\" holds a key that does not follow the account";
            PlayerSetting setting{key, value.is_string(), 0, {}};
            if (value.is_string()) {
                setting.text = value.get<std::string>();
                if (setting.text.size() > kMaxSettingTextBytes) return "a setting's text is too long";
            } else if (value.is_number()) {
                setting.number = value.get<double>();
                if (!std::isfinite(setting.number)) return "a setting must be finite";
            } else {
                return "a setting is a number or a text";
            }
            progress.settings.push_back(std::move(setting));
        }
    }
    return std::nullopt;
}

json SettingsJson(const std::vector<PlayerSetting>& settings) {
    json object = json::object();
    for (const auto& setting : settings) {
        if (setting.isText)
            object[setting.key] = setting.text;
        else
            object[setting.key] = setting.number;
    }
    return object;
}

}  // namespace

int MaxWinCoins(int mission) {
    if (mission < 1 || mission > kMissions) return 0;
    return 200 + 150 + 30 * kKillTargets[static_cast<std::size_t>(mission - 1)];
}

std::string_view EventKindName(EventKind kind) {
    switch (kind) {
        case EventKind::Win:
            return "win";
        case EventKind::Purchase:
            return "purchase";
        case EventKind::Daily:
            return "daily";
        case EventKind::Video:
            return "video";
        case EventKind::Start:
            return "start";
        case EventKind::Opening:
            return "opening";
    }
    return "unknown";
}

bool IsPlayerSettingKey(std::string_view key) {
    return std::find(kPlayerSettingKeys.begin(), kPlayerSettingKeys.end(), key) != kPlayerSettingKeys.end();
}

std::optional<int> CalendarDay(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    int parts[3] = {0, 0, 0};
    const std::size_t starts[3] = {0, 5, 8}, lengths[3] = {4, 2, 2};
    for (int i = 0; i < 3; ++i) {
        for (std::size_t j = starts[i]; j < starts[i] + lengths[i]; ++j) {
            if (text[j] < '0' || text[j] > '9') return std::nullopt;
            parts[i] = parts[i] * 10 + (text[j] - '0');
        }
    }
    int y = parts[0];
    const int m = parts[1], d = parts[2];
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (y < 1970 || m < 1 || m > 12 || d < 1 || d > (m == 2 && leap ? 29 : kDays[m - 1])) return std::nullopt;
    // Days from the civil date (H. Hinnant's algorithm).
    y -= m <= 2;
    const int era = y / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

Parsed<ProgressUpload> ParseProgressUpload(std::string_view body) {
    auto refuse = [](std::string reason) { return Parsed<ProgressUpload>{std::nullopt, std::move(reason)}; };
    if (body.size() > kMaxBodyBytes) return refuse("the body is larger than 4 KiB");
    const json parsed = json::parse(body, nullptr, false);
    if (parsed.is_discarded()) return refuse("malformed JSON");
    if (!parsed.is_object()) return refuse("the body must be a JSON object");
    ProgressUpload upload;
    if (auto p = ReadInt(parsed, "version", 0, INT64_MAX, upload.baseVersion)) return refuse(*p);
    const auto progress = parsed.find("progress");
    if (progress == parsed.end()) return refuse("missing \"progress\"");
    if (auto p = ReadProgress(*progress, upload.progress)) return refuse(*p);
    const auto events = parsed.find("events");
    if (events != parsed.end()) {
        if (!events->is_array() || events->size() > kMaxEventsPerUpload)
            return refuse("\"events\" must be a list of at most 32");
        for (const auto& entry : *events) {
            ProgressEvent event;
            if (auto p = ReadEvent(entry, event)) return refuse(*p);
            for (const auto& other : upload.events)
                if (other.id == event.id) return refuse("an event id is listed twice");
            upload.events.push_back(std::move(event));
        }
    }
    return Parsed<ProgressUpload>{std::move(upload), {}};
}

std::string ProgressJson(std::int64_t version, const Progress& progress) {
    json missions = json::array();
    for (const auto& mission : progress.missions)
        missions.push_back(
            {{"mission", mission.mission}, {"stars", mission.stars}, {"best", mission.bestSeconds}});
    json record = {{"version", version},
                   {"coins", progress.coins},
                   {"unlock", progress.unlock},
                   {"missions", missions},
                   {"weapons", progress.weapons},
                   {"equipped", progress.equipped},
                   {"daily", {{"date", progress.dailyDate}, {"day", progress.dailyDay}}},
                   {"settings", SettingsJson(progress.settings)}};
    return record.dump();
}

std::optional<Progress> ProgressFromJson(std::string_view text) {
    const json parsed = json::parse(text, nullptr, false);
    if (!parsed.is_object()) return std::nullopt;
    Progress progress;
    if (ReadProgress(parsed, progress)) return std::nullopt;
    const auto daily = parsed.find("daily");
    if (daily != parsed.end() && daily->is_object()) {
        progress.dailyDate = daily->value("date", std::string());
        progress.dailyDay = daily->value("day", 0);
    }
    return progress;
}

}  // namespace velmora::server
