// The light and air of each mission (day, afternoon, dusk, night), read from assets/looks.json.
#pragma once

#include <map>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/math.h"

namespace velmora::app {

struct MissionLook {
    Vec3 toSun = glm::normalize(Vec3{0.5f, 0.78f, 0.38f});  // unit length
    Vec3 sunColor{1.0f, 0.93f, 0.8f};
    Vec3 skyLight{0.44f, 0.5f, 0.6f};
    Vec3 groundLight{0.25f, 0.23f, 0.21f};
    Vec3 zenith{0.3f, 0.48f, 0.74f};
    Vec3 fogColor{0.7f, 0.76f, 0.82f};
    float fogScale = 1;  // times the preset's fog
    float clouds = 0.45f;
    float night = 0;
};

struct LookTable {
    MissionLook fallback;                 // the first look: menus, tests' bare scenes
    std::map<int, MissionLook> missions;  // by mission number
    const MissionLook& For(int mission) const;
};

// The table from the file's JSON; a look or field it lacks keeps the defaults, and `error` says
// what was wrong with the rest (empty when nothing was).
LookTable ParseLooks(const nlohmann::json& file, std::string* error);

}  // namespace velmora::app
