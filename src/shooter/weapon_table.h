// The weapons' numbers as data (assets/weapons.json): what each weapon does and what grenades do.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/audio/audio_clip.h"

namespace velmora {

// One weapon's stats. Times are seconds of game time, distances metres, angles degrees.
struct WeaponStats {
    int number = 0;  // the weapon number the shop stores under "EquipeItem"
    std::string name;
    float damage = 20;  // hit points per hit (per pellet)
    float fireInterval = 0.1f;
    float range = 100;
    float spread = 1.5f;      // from the hip, standing still
    float zoomSpread = 0.3f;  // through the sights
    float spreadPerShot = 0.3f;
    float maxSpread = 5;
    int pellets = 1;  // rays per shot (a shotgun fires several)
    int magazine = 30;
    int reserve = 120;  // rounds carried besides the magazine
    float reloadTime = 2;
    bool automatic = true;  // fires while the trigger is held
    bool silent = false;    // NPCs do not hear it
    bool canZoom = true;
    float zoomFov = 50;
    bool zoomForcesFirstPerson = false;
    float recoil = 0.8f;      // upward kick per shot
    float recoilSide = 0.3f;  // at most this much sideways, either way
    float readyTime = 0.5f;   // after taking the weapon out
    float meleeSwingDelay = 0;
    // Clip names (the table's "clips" give their lengths); empty plays nothing.
    std::string fireSound, reloadSound, emptySound;

    bool operator==(const WeaponStats&) const = default;
};

// The player's grenades.
struct GrenadeStats {
    int count = 3;  // carried at the start of a mission
    float fuse = 3;
    float radius = 6;
    float damage = 180;  // at the centre, falling to 0 at the radius
    float throwSpeed = 14;
    float throwDelay = 0.3f;  // from the press to the grenade leaving the hand
    std::string explosionSound;

    bool operator==(const GrenadeStats&) const = default;
};

struct WeaponTable {
    std::vector<WeaponStats> weapons;
    GrenadeStats grenade;
    std::map<std::string, float> clipSeconds;  // each sound's length

    // The weapon with this number, or null.
    const WeaponStats* Find(int number) const;
    // The clip of that name with its length; null for an empty name or one the table has no
    // length for (logged).
    AudioClipPtr Clip(const std::string& name) const;
};

// Reads the table. A field that is missing keeps its default; a value out of its range (negative
// damage, an empty magazine, ...) is brought into range; a weapon without a number, or with the
// number of one before it, is left out. Each such fault is logged with the weapon's name, so that
// the data can be fixed, and play goes on.
WeaponTable ParseWeaponTable(const nlohmann::json& data);

// What a weapon does to a body `distanceMetres` away, aimed at its middle through the sights (or
// from the hip for a weapon that cannot zoom): the share of a shot's rays that meet a body
// `bodyWidth` x `bodyHeight` metres, as the spread cone scatters them (evenly over its disc), and
// from it the hit points a shot and a second of fire take off it (reloads not counted).
inline constexpr float kShopRangeMetres = 15;  // about the range the missions are fought at
float HitShare(float spreadDegrees, float distanceMetres, float bodyWidth = 0.7f, float bodyHeight = 1.8f);
float DamagePerShotAt(const WeaponStats& w, float distanceMetres);
float DamagePerSecondAt(const WeaponStats& w, float distanceMetres);
// The same from text; text that is not JSON gives an empty table and a log line.
WeaponTable ParseWeaponTable(std::string_view text);

}  // namespace velmora
