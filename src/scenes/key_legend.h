// The desktop's keys and what each does, as the pause panel and the settings panel list them.
#pragma once

#include <array>
#include <string_view>

namespace velmora::scenes {

struct KeyLegendRow {
    std::string_view keys;
    std::string_view action;
};

inline constexpr std::array<KeyLegendRow, 18> kKeyLegend{{
    {"W A S D", "MOVE"},
    {"MOUSE", "LOOK"},
    {"LEFT CLICK", "FIRE"},
    {"RIGHT CLICK", "AIM"},
    {"SPACE", "JUMP"},
    {"C / Z", "CROUCH / PRONE"},
    {"SHIFT", "SPRINT"},
    {"R", "RELOAD"},
    {"G", "GRENADE"},
    {"F", "USE"},
    {"H", "HEALTH KIT"},
    {"Q / E", "LEAN"},
    {"CTRL", "MELEE"},
    {"TAB", "THIRD PERSON"},
    {"1 - 4", "WEAPONS"},
    {"WHEEL", "CAMERA ZOOM"},
    {"ESC / P", "PAUSE"},
    {"BACKSPACE", "BACK"},
}};

}  // namespace velmora::scenes
