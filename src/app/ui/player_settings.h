// The player's front-end settings (controls, sound, graphics, frame rate), kept in the settings store.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "app/ui/ui_painter.h"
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

    // The touch controls' own keys.
    static constexpr std::string_view kAimHoldKey = save::kAimHold;
    static constexpr std::string_view kSecondFireKey = save::kSecondFire;
    static constexpr std::string_view kLookCurveKey = save::kLookCurve;
    static constexpr std::string_view kScreenDpiKey = save::kScreenDpi;
    static constexpr std::string_view kTouchLayoutKey = save::kTouchLayout;

    static constexpr float kMinSensitivity = 0.2f, kMaxSensitivity = 3.0f;
    static constexpr float kMinOpacity = 0.2f, kMaxOpacity = 1.0f;

    float lookSensitivity = 1.0f;  // times the look axes, kMinSensitivity..kMaxSensitivity
    float aimSensitivity = 0.5f;   // the same while aiming
    bool invertLook = false;       // dragging up looks down
    bool autoFire = true;          // the weapon fires by itself while the sights are on an enemy
    bool leftHanded = false;       // the touch controls mirrored: stick on the right
    float controlOpacity = 0.6f;   // of the touch controls, kMinOpacity..kMaxOpacity
    float soundVolume = 1.0f;      // 0..1, on top of the game's own volume
    GraphicsQuality quality = GraphicsQuality::High;
    int frameRateCap = 60;  // 30 or 60 frames a second
    // Music and the gamepad.
    float musicVolume = 0.6f;     // 0..1, the music's own
    float padSensitivity = 1.0f;  // the gamepad's right stick, kMinSensitivity..kMaxSensitivity
    bool padInvert = false;       // pushing the right stick up looks down

    // Touch controls.
    enum class LookCurve { Linear = 0, Accelerated = 1 };
    // How a player has moved, sized and faded one control in the layout editor.
    struct ControlTweak {
        Vec2 moveMm{0, 0};  // from its place in the layout, millimetres
        float scale = 1;    // of its size, kMinControlScale..kMaxControlScale
        float opacity = 1;  // times the controls' opacity, kMinOpacity..1
        bool operator==(const ControlTweak&) const = default;
    };
    static constexpr float kMinControlScale = 0.75f, kMaxControlScale = 1.8f;
    static constexpr float kMaxControlMoveMm = 120;
    static constexpr float kMinScreenDpi = 60, kMaxScreenDpi = 1200;

    bool aimHold = false;     // aiming lasts while AIM is held (else each tap toggles it)
    bool secondFire = false;  // a second FIRE button on the stick's side
    LookCurve lookCurve = LookCurve::Linear;
    float screenDpi = 0;  // the screen's density as the player gives it; 0: the display's own
    std::map<std::string, ControlTweak, std::less<>> controlTweaks;  // by control ("Fire", "Stick", ...)

    // The tweaks as stored: "Name dx dy scale opacity" entries separated by ';'.
    static std::string FormatTweaks(const std::map<std::string, ControlTweak, std::less<>>& tweaks);
    static std::map<std::string, ControlTweak, std::less<>> ParseTweaks(std::string_view text);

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
