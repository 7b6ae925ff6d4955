// Turning held controls into the Input layer's state, frame by frame.
#include "app/ui/control_feed.h"

#include <algorithm>
#include <functional>

namespace velmora::app {

// Input events only record who holds what, and Apply, called once a frame, turns that record into
// Input's buttons, keys and axes. A button is held as long as at least one source holds it, so
// lifting one of two fingers does not release it. Each Feed also remembers whether a press came
// since the last Apply and whether Input was told it is down, which lets ApplyOne send changes
// only.
void ControlFeed::Hold(std::string_view button, uint64_t source, bool held) {
    auto it = buttons_.find(button);
    if (it == buttons_.end()) it = buttons_.emplace(std::string(button), Feed{}).first;
    Feed& f = it->second;
    if (held) {
        if (f.holders.empty()) f.pressedSinceApply = true;
        f.holders.insert(source);
    } else {
        f.holders.erase(source);
    }
}

void ControlFeed::HoldKey(KeyCode key, bool held) {
    // A key has a single source, so one release always frees it, and repeated down events while it
    // is held are no new press.
    Feed& f = keys_[key];
    if (held) {
        if (f.holders.empty()) f.pressedSinceApply = true;
        f.holders.insert(0);
    } else {
        f.holders.clear();
    }
}

bool ControlFeed::IsHeld(std::string_view button) const {
    auto it = buttons_.find(button);
    return it != buttons_.end() && !it->second.holders.empty();
}

// The fed flags stay set on purpose: the next Apply needs them to send the releases and return the
// movement axes to 0.
void ControlFeed::ReleaseAll() {
    for (auto& [name, f] : buttons_) f.holders.clear();
    for (auto& [key, f] : keys_) f.holders.clear();
    stick_ = keyMove_ = look_ = Vec2{0, 0};
    scroll_ = 0;
}

void ControlFeed::ReleaseTouch() {
    for (auto& [name, f] : buttons_)
        std::erase_if(f.holders,
                      [](uint64_t source) { return (source & (0xFFFFull << 48)) == kTouchSourceTag; });
    stick_ = Vec2{0, 0};
}

// At most one call goes out per frame: set(true) when a hold begins, set(false) when it ends, or
// tap for a press that came and went between two Apply calls.
void ControlFeed::ApplyOne(Feed& f, const std::function<void(bool)>& set, const std::function<void()>& tap) {
    const bool held = !f.holders.empty();
    if (held) {
        if (!f.fed) set(true);
        f.fed = true;
    } else if (f.pressedSinceApply && !f.fed) {
        tap();  // a press shorter than a frame still counts
    } else if (f.fed) {
        set(false);
        f.fed = false;
    }
    f.pressedSinceApply = false;
}

float ControlFeed::CurveGain(PlayerSettings::LookCurve curve, float units) {
    if (curve != PlayerSettings::LookCurve::Accelerated) return 1;
    // The gain grows with the square of the movement: half of kLookAccelerationUnits adds a
    // quarter of kLookAcceleration, and from the full amount on it stays at its maximum.
    const float t = std::min(1.0f, units / kLookAccelerationUnits);
    return 1 + kLookAcceleration * t * t;
}

void ControlFeed::Apply(Input& input, const PlayerSettings& settings, bool zoomed) {
    for (auto& [name, f] : buttons_) {
        const std::string& n = name;
        ApplyOne(
            f, [&](bool h) { input.SetButton(n, h); }, [&] { input.TapButton(n); });
    }
    for (auto& [key, f] : keys_) {
        const KeyCode k = key;
        ApplyOne(
            f, [&](bool h) { input.SetKey(k, h); }, [&] { input.TapKey(k); });
    }
    // Stick and keys add up, but each axis stops at 1: 0.6 from the stick and 1 from a key still
    // give 1.
    const Vec2 move = glm::clamp(stick_ + keyMove_, Vec2{-1, -1}, Vec2{1, 1});
    // The axes are only written once a control has moved, so that a game fed by other means
    // (the bot, a test) is left alone while the player touches nothing.
    const bool moving = move != Vec2{0, 0} || look_ != Vec2{0, 0} || scroll_ != 0;
    if (moving || axesFed_) {
        const float sensitivity = (zoomed ? settings.aimSensitivity : settings.lookSensitivity) *
                                  CurveGain(settings.lookCurve, glm::length(look_));
        input.SetAxis("Horizontal", move.x);
        input.SetAxis("Vertical", move.y);
        input.SetAxis("Mouse X", look_.x * sensitivity);
        input.SetAxis("Mouse Y", look_.y * sensitivity * (settings.invertLook ? -1.0f : 1.0f));
        input.SetAxis("Mouse ScrollWheel", scroll_);
    }
    // Remembering movement makes the next Apply write once more after the controls are let go,
    // which puts the axes back to 0.
    axesFed_ = move != Vec2{0, 0};
    look_ = Vec2{0, 0};
    scroll_ = 0;
}

}  // namespace velmora::app
