// What the player's controls hold this frame (touch overlay, keyboard, mouse), written into the
// Input layer just before each frame.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "app/ui/player_settings.h"
#include "platform/core/input.h"
#include "platform/core/math.h"

namespace velmora::app {

// Look-axis units per millimetre a finger drags over the screen, and per window pixel of the
// captured mouse. The view turns `MouseLook::sensitivity` degrees a unit: at the default 2 and
// the default look sensitivity a finger turns the view 4 degrees a millimetre, round (180
// degrees) in 45 mm, well within a phone's width.
inline constexpr float kTouchLookPerMm = 2.0f;
inline constexpr float kMouseLookPerPixel = 0.1f;
// The accelerated look curve: a frame's look of this many units or more turns up to
// (1 + kLookAcceleration) times as far; slow, fine aiming stays as it is.
inline constexpr float kLookAccelerationUnits = 8;
inline constexpr float kLookAcceleration = 0.75f;

// Holders of buttons: the keyboard, the captured mouse, and each finger (or the mouse pointer)
// on a touch control.
inline constexpr uint64_t kKeyboardSource = 1;
inline constexpr uint64_t kMouseSource = 2;
inline constexpr uint64_t kTouchSourceTag = 0x5A5Aull << 48;
inline constexpr uint64_t TouchSource(int64_t pointer) {
    return kTouchSourceTag | (static_cast<uint64_t>(pointer) & 0xFFFFFFFFFFFFull);
}
// The stick's sprint lock holds Sprint with no finger on it; it goes with the touch controls.
inline constexpr uint64_t kSprintLockSource = TouchSource(-16);

class ControlFeed {
  public:
    // A named button ("Fire", "Aim", "Jump", ...) is held while any of its sources holds it (two
    // fingers, a finger and a key).
    void Hold(std::string_view button, uint64_t source, bool held);
    void HoldKey(KeyCode key, bool held);
    // Look movement in look-axis units (right and up positive), before the player's sensitivity.
    void AddLook(Vec2 delta) { look_ += delta; }
    void AddScroll(float amount) { scroll_ += amount; }
    // The move stick's place, -1..1 each way (right and forward positive); the keys' likewise.
    void SetStick(Vec2 v) { stick_ = v; }
    void SetKeyMove(Vec2 v) { keyMove_ = v; }
    // Lets go of everything (focus lost).
    void ReleaseAll();
    // Lets go of what fingers hold and of the stick (the touch controls went off screen).
    void ReleaseTouch();

    // Writes this frame's controls into `input`. A button or key pressed and let go since the last
    // call is still seen down for one frame; look and scroll are this frame's movement, at the aim
    // sensitivity while the view is `zoomed`, else at the look sensitivity, through the curve.
    void Apply(Input& input, const PlayerSettings& settings, bool zoomed = false);
    // The look's gain for a frame's movement of `units` (look-axis units) on `curve`.
    static float CurveGain(PlayerSettings::LookCurve curve, float units);

    bool IsHeld(std::string_view button) const;
    Vec2 stick() const { return stick_; }

  private:
    struct Feed {
        std::set<uint64_t> holders;
        bool pressedSinceApply = false;
        bool fed = false;  // what Input was last told
    };
    static void ApplyOne(Feed& f, const std::function<void(bool)>& set, const std::function<void()>& tap);

    std::map<std::string, Feed, std::less<>> buttons_;
    std::map<KeyCode, Feed> keys_;
    Vec2 look_{0, 0};
    float scroll_ = 0;
    Vec2 stick_{0, 0};
    Vec2 keyMove_{0, 0};
    bool axesFed_ = false;
};

}  // namespace velmora::app
