// Reading the missions' looks.
#include "app/world/looks.h"

#include <cmath>

#include <nlohmann/json.hpp>

namespace velmora::app {
namespace {

Vec3 ReadColor(const nlohmann::json& look, const char* key, Vec3 fallback, std::string* error) {
    const auto it = look.find(key);
    if (it == look.end()) return fallback;
    if (!it->is_array() || it->size() != 3 || !(*it)[0].is_number() || !(*it)[1].is_number() ||
        !(*it)[2].is_number()) {
        if (error) *error += std::string(key) + " is not three numbers; ";
        return fallback;
    }
    return {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>()};
}

float ReadNumber(const nlohmann::json& look, const char* key, float fallback, std::string* error) {
    const auto it = look.find(key);
    if (it == look.end()) return fallback;
    if (!it->is_number()) {
        if (error) *error += std::string(key) + " is not a number; ";
        return fallback;
    }
    return it->get<float>();
}

MissionLook ReadLook(const nlohmann::json& look, std::string* error) {
    MissionLook l;
    const float elevation = glm::radians(ReadNumber(look, "sun_elevation", 51, error));
    const float azimuth = glm::radians(ReadNumber(look, "sun_azimuth", 53, error));  // from +Z towards +X
    l.toSun = glm::normalize(Vec3{std::cos(elevation) * std::sin(azimuth), std::sin(elevation),
                                  std::cos(elevation) * std::cos(azimuth)});
    l.sunColor = ReadColor(look, "sun_color", l.sunColor, error);
    l.skyLight = ReadColor(look, "sky_light", l.skyLight, error);
    l.groundLight = ReadColor(look, "ground_light", l.groundLight, error);
    l.zenith = ReadColor(look, "zenith", l.zenith, error);
    l.fogColor = ReadColor(look, "fog_color", l.fogColor, error);
    l.fogScale = std::clamp(ReadNumber(look, "fog_scale", 1, error), 0.1f, 10.0f);
    l.clouds = std::clamp(ReadNumber(look, "clouds", l.clouds, error), 0.0f, 1.0f);
    l.night = std::clamp(ReadNumber(look, "night", 0, error), 0.0f, 1.0f);
    return l;
}

}  // namespace

const MissionLook& LookTable::For(int mission) const {
    const auto it = missions.find(mission);
    return it == missions.end() ? fallback : it->second;
}

LookTable ParseLooks(const nlohmann::json& file, std::string* error) {
    LookTable table;
    if (error) error->clear();
    const auto looks = file.find("looks");
    const auto missions = file.find("missions");
    if (looks == file.end() || !looks->is_object() || missions == file.end() || !missions->is_object()) {
        if (error) *error = "looks and missions must be objects";
        return table;
    }
    std::map<std::string, MissionLook> byName;
    for (const auto& [name, look] : looks->items()) byName[name] = ReadLook(look, error);
    const auto first = file.at("missions").find("1");
    if (first != missions->end() && first->is_string() && byName.count(first->get<std::string>()))
        table.fallback = byName[first->get<std::string>()];
    for (const auto& [number, name] : missions->items()) {
        const auto look = name.is_string() ? byName.find(name.get<std::string>()) : byName.end();
        int mission = 0;
        try {
            mission = std::stoi(number);
        } catch (const std::exception&) {
        }
        if (look == byName.end() || mission < 1) {
            if (error) *error += "mission " + number + " names no look; ";
            continue;
        }
        table.missions[mission] = look->second;
    }
    return table;
}

}  // namespace velmora::app
