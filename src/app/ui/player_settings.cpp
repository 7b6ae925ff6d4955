// Reading and writing the player's front-end settings.
#include "app/ui/player_settings.h"

#include <cmath>
#include <sstream>

#include "platform/core/math.h"

namespace velmora::app {
namespace {

// Carries the player's settings between memory and the store and keeps them in range. Load starts
// from the defaults, overwrites those whose keys are present and ends in Constrain, while Save
// writes the members that differ from an earlier copy. The tweaks of all the controls travel as
// one string, written by FormatTweaks and read back by ParseTweaks. Within is the rule the float
// settings share: a finite value is clamped, while NaN or an infinity becomes the fallback.
float Within(float v, float lo, float hi, float fallback) {
    return std::isfinite(v) ? Mathf::Clamp(v, lo, hi) : fallback;
}

}  // namespace

// The fallbacks come from a default-built PlayerSettings, so the defaults are stated only in the
// header.
void PlayerSettings::Constrain() {
    const PlayerSettings d;
    lookSensitivity = Within(lookSensitivity, kMinSensitivity, kMaxSensitivity, d.lookSensitivity);
    aimSensitivity = Within(aimSensitivity, kMinSensitivity, kMaxSensitivity, d.aimSensitivity);
    controlOpacity = Within(controlOpacity, kMinOpacity, kMaxOpacity, d.controlOpacity);
    soundVolume = Within(soundVolume, 0, 1, d.soundVolume);
    // The enum may hold any number cast from the store. One outside 0..2 goes back to the default,
    // not to the nearest end.
    const int q = static_cast<int>(quality);
    if (q < 0 || q > 2) quality = d.quality;
    // Only two caps exist: 30 and anything lower give 30, while 31 and up give 60.
    frameRateCap = frameRateCap <= 30 ? 30 : 60;
    if (lookCurve != LookCurve::Linear && lookCurve != LookCurve::Accelerated) lookCurve = d.lookCurve;
    // Too low a density is not raised to the minimum but becomes 0, the display's own: 40 gives 0,
    // and 5000 gives kMaxScreenDpi.
    screenDpi =
        std::isfinite(screenDpi) && screenDpi >= kMinScreenDpi ? std::min(screenDpi, kMaxScreenDpi) : 0.0f;
    // The fallbacks here are ControlTweak's own defaults: no move, full size, full opacity. The
    // names are not checked.
    for (auto& [name, t] : controlTweaks) {
        t.moveMm.x = Within(t.moveMm.x, -kMaxControlMoveMm, kMaxControlMoveMm, 0);
        t.moveMm.y = Within(t.moveMm.y, -kMaxControlMoveMm, kMaxControlMoveMm, 0);
        t.scale = Within(t.scale, kMinControlScale, kMaxControlScale, 1);
        t.opacity = Within(t.opacity, kMinOpacity, 1, 1);
    }
    musicVolume = Within(musicVolume, 0, 1, d.musicVolume);
    padSensitivity = Within(padSensitivity, kMinSensitivity, kMaxSensitivity, d.padSensitivity);
}

// A Fire control moved by 12.5 and -3 at scale 1.2 becomes "Fire 12.5 -3 1.2 1;". A name must hold
// no space and no ';', or ParseTweaks would split it in the wrong place.
std::string PlayerSettings::FormatTweaks(const std::map<std::string, ControlTweak, std::less<>>& tweaks) {
    std::ostringstream out;
    for (const auto& [name, t] : tweaks) {
        // An untouched control is left out, so it comes back as an absent entry, which means the
        // same.
        if (t == ControlTweak{}) continue;
        out << name << ' ' << t.moveMm.x << ' ' << t.moveMm.y << ' ' << t.scale << ' ' << t.opacity << ';';
    }
    return out.str();
}

// Ranges are left to Constrain. When a name occurs twice, the later entry wins.
std::map<std::string, PlayerSettings::ControlTweak, std::less<>> PlayerSettings::ParseTweaks(
    std::string_view text) {
    // An entry that does not read whole is dropped: that control keeps its place in the layout.
    std::map<std::string, ControlTweak, std::less<>> tweaks;
    std::istringstream entries{std::string(text)};
    std::string entry;
    // The ';' that ends the text starts no further entry, and an empty one between two separators
    // fails to read a name and is dropped.
    while (std::getline(entries, entry, ';')) {
        std::istringstream in(entry);
        std::string name;
        ControlTweak t;
        // All five parts must read: "Fire 12 3" has no scale, so nothing is kept from it.
        if (in >> name >> t.moveMm.x >> t.moveMm.y >> t.scale >> t.opacity) tweaks[name] = t;
    }
    return tweaks;
}

PlayerSettings PlayerSettings::Load(const SettingsStore& store) {
    PlayerSettings s;
    // `out` still holds the default here, so it also serves as the store's fallback value.
    auto number = [&](std::string_view key, float& out) {
        if (store.HasKey(key)) out = store.GetFloat(key, out);
    };
    auto flag = [&](std::string_view key, bool& out) {
        if (store.HasKey(key)) out = store.GetInt(key, out ? 1 : 0) != 0;
    };
    number(kLookSensitivityKey, s.lookSensitivity);
    number(kAimSensitivityKey, s.aimSensitivity);
    flag(kInvertLookKey, s.invertLook);
    flag(kAutoFireKey, s.autoFire);
    flag(kLeftHandedKey, s.leftHanded);
    number(kControlOpacityKey, s.controlOpacity);
    number(kSoundVolumeKey, s.soundVolume);
    if (store.HasKey(kGraphicsQualityKey))
        s.quality =
            static_cast<GraphicsQuality>(store.GetInt(kGraphicsQualityKey, static_cast<int>(s.quality)));
    if (store.HasKey(kFrameRateCapKey)) s.frameRateCap = store.GetInt(kFrameRateCapKey, s.frameRateCap);
    flag(kAimHoldKey, s.aimHold);
    flag(kSecondFireKey, s.secondFire);
    if (store.HasKey(kLookCurveKey)) s.lookCurve = static_cast<LookCurve>(store.GetInt(kLookCurveKey, 0));
    number(kScreenDpiKey, s.screenDpi);
    s.controlTweaks = ParseTweaks(store.GetString(kTouchLayoutKey));
    number(save::kMusicVolume, s.musicVolume);
    number(save::kPadSensitivity, s.padSensitivity);
    flag(save::kPadInvert, s.padInvert);
    // Must come after every read: the enums above are cast from unchecked integers, and the parsed
    // tweaks can hold any number.
    s.Constrain();
    return s;
}

// Values are written as they stand, so a caller that sets them in code runs Constrain first.
void PlayerSettings::Save(SettingsStore& store, const PlayerSettings* previous) const {
    auto changed = [&](auto member) { return !previous || !(this->*member == previous->*member); };
    if (changed(&PlayerSettings::lookSensitivity)) store.SetFloat(kLookSensitivityKey, lookSensitivity);
    if (changed(&PlayerSettings::aimSensitivity)) store.SetFloat(kAimSensitivityKey, aimSensitivity);
    if (changed(&PlayerSettings::invertLook)) store.SetInt(kInvertLookKey, invertLook ? 1 : 0);
    if (changed(&PlayerSettings::autoFire)) store.SetInt(kAutoFireKey, autoFire ? 1 : 0);
    if (changed(&PlayerSettings::leftHanded)) store.SetInt(kLeftHandedKey, leftHanded ? 1 : 0);
    if (changed(&PlayerSettings::controlOpacity)) store.SetFloat(kControlOpacityKey, controlOpacity);
    if (changed(&PlayerSettings::soundVolume)) store.SetFloat(kSoundVolumeKey, soundVolume);
    // Enums are stored by number, so renumbering the enumerators would change what existing stores
    // mean.
    if (changed(&PlayerSettings::quality)) store.SetInt(kGraphicsQualityKey, static_cast<int>(quality));
    if (changed(&PlayerSettings::frameRateCap)) store.SetInt(kFrameRateCapKey, frameRateCap);
    if (changed(&PlayerSettings::aimHold)) store.SetInt(kAimHoldKey, aimHold ? 1 : 0);
    if (changed(&PlayerSettings::secondFire)) store.SetInt(kSecondFireKey, secondFire ? 1 : 0);
    if (changed(&PlayerSettings::lookCurve)) store.SetInt(kLookCurveKey, static_cast<int>(lookCurve));
    if (changed(&PlayerSettings::screenDpi)) store.SetFloat(kScreenDpiKey, screenDpi);
    // Changing one control rewrites the string for all of them.
    if (changed(&PlayerSettings::controlTweaks))
        store.SetString(kTouchLayoutKey, FormatTweaks(controlTweaks));
    if (changed(&PlayerSettings::musicVolume)) store.SetFloat(save::kMusicVolume, musicVolume);
    if (changed(&PlayerSettings::padSensitivity)) store.SetFloat(save::kPadSensitivity, padSensitivity);
    if (changed(&PlayerSettings::padInvert)) store.SetInt(save::kPadInvert, padInvert ? 1 : 0);
}

}  // namespace velmora::app
