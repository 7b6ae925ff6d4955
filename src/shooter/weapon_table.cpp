// Reading the weapon table from JSON.
#include "shooter/weapon_table.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/core/math.h"

namespace velmora {
namespace {

using nlohmann::json;

// Turns JSON into a checked WeaponTable: the text overload parses, the other one walks the
// weapons, clips and grenade sections, and a Reader copies an object's fields over the struct's
// defaults. Fields are read first and limited afterwards, so the limits apply to defaults as well.
// Bad entries are dropped and bad values replaced instead of being reported by an exception, so a
// caller has to expect an empty or shortened table.
template <class T>
std::string Format(T value) {
    // A stream prints 0.01f as 0.01, where std::to_string would give 0.010000.
    std::ostringstream out;
    out << value;
    return out.str();
}

class Reader {
  public:
    Reader(const json& object, std::string what) : object_(object), what_(std::move(what)) {}

    // A missing key leaves the field alone without a log line. A value of the wrong kind throws
    // before the assignment, so the default survives there too.
    template <class T>
    void Read(const char* key, T& into) {
        auto it = object_.find(key);
        if (it == object_.end()) return;
        try {
            if constexpr (std::is_same_v<T, bool>) {
                if (!it->is_boolean()) throw std::runtime_error("not true or false");
                into = it->template get<bool>();
            } else if constexpr (std::is_same_v<T, std::string>) {
                into = it->template get<std::string>();
            } else {
                if (!it->is_number()) throw std::runtime_error("not a number");
                const double v = it->template get<double>();
                if (!std::isfinite(v)) throw std::runtime_error("not finite");
                // For int fields the fraction is cut off: 2.9 pellets become 2.
                into = static_cast<T>(v);
            }
        } catch (const std::exception&) {
            Debug::LogWarning("weapons.json: " + what_ + ": \"" + key +
                              "\" has the wrong kind of value; the default stays");
        }
    }

    // Brings a number below `low` up to it, with a log line.
    template <class T>
    void AtLeast(const char* key, T& value, T low) {
        if (value >= low) return;
        Debug::LogWarning("weapons.json: " + what_ + ": \"" + key + "\" is below " + Format(low) +
                          "; it is taken as " + Format(low));
        value = low;
    }

  private:
    // Held by reference, so the JSON object must outlive the Reader.
    const json& object_;
    std::string what_;
};

WeaponStats ReadWeapon(const json& entry, const std::string& what) {
    WeaponStats w;
    Reader r(entry, what);
    r.Read("number", w.number);
    r.Read("name", w.name);
    r.Read("damage", w.damage);
    r.Read("fireInterval", w.fireInterval);
    r.Read("range", w.range);
    r.Read("spread", w.spread);
    r.Read("zoomSpread", w.zoomSpread);
    r.Read("spreadPerShot", w.spreadPerShot);
    r.Read("maxSpread", w.maxSpread);
    r.Read("pellets", w.pellets);
    r.Read("magazine", w.magazine);
    r.Read("reserve", w.reserve);
    r.Read("reloadTime", w.reloadTime);
    r.Read("automatic", w.automatic);
    r.Read("silent", w.silent);
    r.Read("canZoom", w.canZoom);
    r.Read("zoomFov", w.zoomFov);
    r.Read("zoomForcesFirstPerson", w.zoomForcesFirstPerson);
    r.Read("recoil", w.recoil);
    r.Read("recoilSide", w.recoilSide);
    r.Read("readyTime", w.readyTime);
    r.Read("meleeSwingDelay", w.meleeSwingDelay);
    r.Read("fireSound", w.fireSound);
    r.Read("reloadSound", w.reloadSound);
    r.Read("emptySound", w.emptySound);
    // The floors come after the reads, because they work on the final values: a fireInterval of 0
    // becomes 0.01 and a magazine of 0 becomes 1.
    r.AtLeast("damage", w.damage, 0.0f);
    r.AtLeast("fireInterval", w.fireInterval, 0.01f);
    r.AtLeast("range", w.range, 0.1f);
    r.AtLeast("spread", w.spread, 0.0f);
    r.AtLeast("zoomSpread", w.zoomSpread, 0.0f);
    r.AtLeast("spreadPerShot", w.spreadPerShot, 0.0f);
    // Has to follow the floor on spread, which is the lower limit here. A spread of 6 with no
    // maxSpread given lifts the default 5 to 6.
    r.AtLeast("maxSpread", w.maxSpread, w.spread);
    r.AtLeast("pellets", w.pellets, 1);
    r.AtLeast("magazine", w.magazine, 1);
    r.AtLeast("reserve", w.reserve, 0);
    r.AtLeast("reloadTime", w.reloadTime, 0.0f);
    r.AtLeast("zoomFov", w.zoomFov, 1.0f);
    r.AtLeast("readyTime", w.readyTime, 0.0f);
    r.AtLeast("meleeSwingDelay", w.meleeSwingDelay, 0.0f);
    // A perspective view needs an angle under 180 degrees.
    if (w.zoomFov > 179) w.zoomFov = 179;
    return w;
}

}  // namespace

// The pointer leads into the vector, so it can go stale once weapons are added or the table is
// destroyed.
const WeaponStats* WeaponTable::Find(int number) const {
    for (const WeaponStats& w : weapons)
        if (w.number == number) return &w;
    return nullptr;
}

AudioClipPtr WeaponTable::Clip(const std::string& name) const {
    if (name.empty()) return nullptr;
    auto it = clipSeconds.find(name);
    if (it == clipSeconds.end()) {
        Debug::LogWarning("weapons.json: the sound \"" + name +
                          "\" has no length in \"clips\"; it is not played");
        return nullptr;
    }
    return std::make_shared<AudioClip>(AudioClip{name, it->second, {}});
}

WeaponTable ParseWeaponTable(const json& data) {
    WeaponTable table;
    if (!data.is_object()) {
        Debug::LogError("weapons.json: the table is not a JSON object; no weapons are loaded");
        return table;
    }
    // A missing list, or one that is not an array, costs only the weapons; clips and grenade are
    // still read.
    if (auto list = data.find("weapons"); list != data.end() && list->is_array()) {
        int index = 0;
        for (const json& entry : *list) {
            // The label gives the entry's place in the list, counted from 0 and including entries
            // left out, as in weapon 2 (Shotgun). The checks come before the lookup because a
            // const JSON object must not be indexed by a key it lacks.
            const std::string what = "weapon " + std::to_string(index++) +
                                     (entry.is_object() && entry.contains("name") && entry["name"].is_string()
                                          ? " (" + entry["name"].get<std::string>() + ")"
                                          : "");
            // Checked before ReadWeapon, which would leave a missing number at 0 and cut 2.5 to 2.
            // Even 3.0 is refused, as it parses as a floating-point value.
            if (!entry.is_object() || !entry.contains("number") || !entry["number"].is_number_integer()) {
                Debug::LogWarning("weapons.json: " + what + " has no whole \"number\"; it is left out");
                continue;
            }
            WeaponStats w = ReadWeapon(entry, what);
            // The first entry with a number wins; a later one is dropped whole, not merged.
            if (table.Find(w.number)) {
                Debug::LogWarning("weapons.json: " + what + " repeats weapon number " +
                                  std::to_string(w.number) + "; it is left out");
                continue;
            }
            table.weapons.push_back(std::move(w));
        }
    } else {
        Debug::LogWarning("weapons.json: no \"weapons\" list");
    }
    if (auto clips = data.find("clips"); clips != data.end() && clips->is_object()) {
        for (const auto& [name, seconds] : clips->items()) {
            // A clip left out here makes Clip return null for its name.
            if (seconds.is_number() && std::isfinite(seconds.get<double>()) && seconds.get<double>() > 0)
                table.clipSeconds[name] = seconds.get<float>();
            else
                Debug::LogWarning("weapons.json: clip \"" + name +
                                  "\" needs a length in seconds above 0; it is left out");
        }
    }
    if (auto g = data.find("grenade"); g != data.end() && g->is_object()) {
        Reader r(*g, "grenade");
        // A reference into the table, so fields the file leaves out keep the GrenadeStats
        // defaults.
        GrenadeStats& s = table.grenade;
        r.Read("count", s.count);
        r.Read("fuse", s.fuse);
        r.Read("radius", s.radius);
        r.Read("damage", s.damage);
        r.Read("throwSpeed", s.throwSpeed);
        r.Read("throwDelay", s.throwDelay);
        r.Read("explosionSound", s.explosionSound);
        r.AtLeast("count", s.count, 0);
        r.AtLeast("fuse", s.fuse, 0.0f);
        r.AtLeast("radius", s.radius, 0.1f);
        r.AtLeast("damage", s.damage, 0.0f);
        r.AtLeast("throwSpeed", s.throwSpeed, 0.0f);
        r.AtLeast("throwDelay", s.throwDelay, 0.0f);
    }
    return table;
}

WeaponTable ParseWeaponTable(std::string_view text) {
    // The last argument turns parse exceptions off; bad text then yields a discarded value, which
    // has to be tested for before use.
    json data = json::parse(text.begin(), text.end(), nullptr, false);
    if (data.is_discarded()) {
        Debug::LogError("weapons.json: not valid JSON; no weapons are loaded");
        return {};
    }
    return ParseWeaponTable(data);
}

float HitShare(float spreadDegrees, float distanceMetres, float bodyWidth, float bodyHeight) {
    const float radius = distanceMetres * std::tan(std::max(spreadDegrees, 0.0f) * Mathf::Deg2Rad);
    if (radius <= 0) return 1;
    // The disc on a fine polar grid of equal areas, as SpreadDirection draws its points.
    constexpr int kRings = 64, kSpokes = 128;
    int inside = 0;
    for (int ring = 0; ring < kRings; ++ring) {
        const float r = radius * std::sqrt((static_cast<float>(ring) + 0.5f) / kRings);
        for (int spoke = 0; spoke < kSpokes; ++spoke) {
            const float a = (static_cast<float>(spoke) + 0.5f) * 2 * 3.14159265f / kSpokes;
            if (std::fabs(r * std::cos(a)) <= bodyWidth / 2 && std::fabs(r * std::sin(a)) <= bodyHeight / 2)
                ++inside;
        }
    }
    return static_cast<float>(inside) / (kRings * kSpokes);
}

float DamagePerShotAt(const WeaponStats& w, float distanceMetres) {
    if (distanceMetres > w.range) return 0;
    return w.damage * static_cast<float>(w.pellets) *
           HitShare(w.canZoom ? w.zoomSpread : w.spread, distanceMetres);
}

float DamagePerSecondAt(const WeaponStats& w, float distanceMetres) {
    return w.fireInterval > 0 ? DamagePerShotAt(w, distanceMetres) / w.fireInterval : 0;
}

}  // namespace velmora
