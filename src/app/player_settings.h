// The player's front-end settings (controls, sound, graphics, frame rate), kept in the settings store.
#pragma once

#include <string_view>

#include "app/ui_painter.h"
#include "platform/core/save_keys.h"
#include "platform/core/settings_store.h"

namespace velmora::app {

struct PlayerSettings {
    // Keys in the settings store.
    static constexpr std::string_view kLookSensitivityKey = save::kLookSensitivity;
    static constexpr std::string_view kAimSensitivityKey = save::kAimSensitivity;
    static constexpr std::string_view kInvertLookKey = save::kInvertLook;
    static constexpr std::string_view kAutoFireKey = save::kAutoFire;
    static constexpr std::string_view kLeftHandedKey = save::kLeftHanded;
    static constexpr std::string_view kControlOpacityKey = save::kControlOpacity;
    static constexpr std::string_view kSoundVolumeKey = save::kSoundVolume;
    static constexpr std::string_view kGraphicsQualityKey = save::kGraphicsQuality;
    static constexpr std::string_view kFrameRateCapKey = save::kFpsCap;

    static constexpr float kMinSensitivity = 0.2f, kMaxSensitivity = 3.0f;
    static constexpr float kMinOpacity = 0.2f, kMaxOpacity = 1.0f;

    float lookSensitivity = 1.0f;   // times the look axes, kMinSensitivity..kMaxSensitivity
    float aimSensitivity = 0.5f;    // the same while aiming
    bool invertLook = false;        // dragging up looks down
    bool autoFire = true;           // the weapon fires by itself while the sights are on an enemy
    bool leftHanded = false;        // the touch controls mirrored: stick on the right
    float controlOpacity = 0.6f;    // of the touch controls, kMinOpacity..kMaxOpacity
    float soundVolume = 1.0f;       // 0..1, on top of the game's own volume
    GraphicsQuality quality = GraphicsQuality::High;
    int frameRateCap = 60;          // 30 or 60 frames a second

    // Reads every key; an absent key keeps its default and a stored value out of range is
    // brought into range (a damaged or hand-edited store must not make the game unplayable).
    static PlayerSettings Load(const SettingsStore& store);
    // Writes every key that differs from `previous` (every key without one); each write is
    // durable at once, so a slider writes once when let go, not on every step of a drag.
    void Save(SettingsStore& store, const PlayerSettings* previous = nullptr) const;
    // The same rules as Load for values set in code.
    void Constrain();

    bool operator==(const PlayerSettings&) const = default;
};

}  // namespace velmora::app
