// Reading and writing the player's front-end settings.
#include "app/player_settings.h"

#include <cmath>

#include "platform/core/math.h"

namespace velmora::app {
namespace {

// Carries the settings between the store and the struct. Load starts from the defaults, lays the
// stored keys over them and runs Constrain once at the end, while Save writes the fields as they
// stand, so values set in code need their own Constrain call first. A NaN or an infinity has no
// sensible nearest limit, so it becomes the field's default instead of being clamped.
float Within(float v, float lo, float hi, float fallback) { return std::isfinite(v) ? Mathf::Clamp(v, lo, hi) : fallback; }

}  // namespace

void PlayerSettings::Constrain() {
    const PlayerSettings d;
    lookSensitivity = Within(lookSensitivity, kMinSensitivity, kMaxSensitivity, d.lookSensitivity);
    aimSensitivity = Within(aimSensitivity, kMinSensitivity, kMaxSensitivity, d.aimSensitivity);
    controlOpacity = Within(controlOpacity, kMinOpacity, kMaxOpacity, d.controlOpacity);
    soundVolume = Within(soundVolume, 0, 1, d.soundVolume);
    const int q = static_cast<int>(quality);
    // Quality is a choice, not an amount: a stored 7 goes back to the default, not to the nearest
    // level.
    if (q < 0 || q > 2) quality = d.quality;
    // Only two caps exist: 30 and below, zero and negatives included, give 30, and anything higher
    // gives 60, so 31 and 144 both become 60.
    frameRateCap = frameRateCap <= 30 ? 30 : 60;
}

PlayerSettings PlayerSettings::Load(const SettingsStore& store) {
    PlayerSettings s;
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
    // The number is cast unchecked; the Constrain call below is its only range check.
    if (store.HasKey(kGraphicsQualityKey))
        s.quality = static_cast<GraphicsQuality>(store.GetInt(kGraphicsQualityKey, static_cast<int>(s.quality)));
    if (store.HasKey(kFrameRateCapKey)) s.frameRateCap = store.GetInt(kFrameRateCapKey, s.frameRateCap);
    s.Constrain();
    return s;
}

void PlayerSettings::Save(SettingsStore& store, const PlayerSettings* previous) const {
    // Taking a pointer to the member lets one comparison serve the float, bool, enum and int
    // fields.
    auto changed = [&](auto member) { return !previous || !(this->*member == previous->*member); };
    if (changed(&PlayerSettings::lookSensitivity)) store.SetFloat(kLookSensitivityKey, lookSensitivity);
    if (changed(&PlayerSettings::aimSensitivity)) store.SetFloat(kAimSensitivityKey, aimSensitivity);
    if (changed(&PlayerSettings::invertLook)) store.SetInt(kInvertLookKey, invertLook ? 1 : 0);
    if (changed(&PlayerSettings::autoFire)) store.SetInt(kAutoFireKey, autoFire ? 1 : 0);
    if (changed(&PlayerSettings::leftHanded)) store.SetInt(kLeftHandedKey, leftHanded ? 1 : 0);
    if (changed(&PlayerSettings::controlOpacity)) store.SetFloat(kControlOpacityKey, controlOpacity);
    if (changed(&PlayerSettings::soundVolume)) store.SetFloat(kSoundVolumeKey, soundVolume);
    if (changed(&PlayerSettings::quality)) store.SetInt(kGraphicsQualityKey, static_cast<int>(quality));
    if (changed(&PlayerSettings::frameRateCap)) store.SetInt(kFrameRateCapKey, frameRateCap);
}

}  // namespace velmora::app
