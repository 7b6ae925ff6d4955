// The touch-controls input layer: named axes and keys, held and down in this frame.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace velmora {

// Keys the game reads by code. Touch buttons are read by name (GetButton).
enum class KeyCode {
    Escape,
    Return,
    Space,
    LeftShift,
    LeftControl,
    C,
    Z,
    E,
    R,
    F,
    G,
    Q,
    Tab,
    Alpha1,
    Alpha2,
    Alpha3,
    Alpha4
};

// Fed by the front end (keyboard, mouse, touch overlay), by tests and by the bot; read by the game.
// "Down" and "up" last for the frame in which the change was fed.
class Input {
  public:
    // Axes: "Horizontal", "Vertical", "Mouse X", "Mouse Y", "Mouse ScrollWheel", ...; 0 when unset.
    float GetAxis(std::string_view name) const;
    void SetAxis(std::string_view name, float value);

    bool GetKey(KeyCode key) const;
    bool GetKeyDown(KeyCode key) const;
    bool GetKeyUp(KeyCode key) const;
    void SetKey(KeyCode key, bool held);
    // Down for one frame, then released in the next.
    void TapKey(KeyCode key);

    // Touch buttons by name: "Fire", "Aim", "Jump", "Crouch", "Reload", "Grenade", "Use", "Pause", ...
    bool GetButton(std::string_view name) const;
    bool GetButtonDown(std::string_view name) const;
    bool GetButtonUp(std::string_view name) const;
    void SetButton(std::string_view name, bool held);
    void TapButton(std::string_view name);

    // Called by the engine at the end of each frame: clears down/up, releases taps, resets the
    // per-frame axes ("Mouse X", "Mouse Y", "Mouse ScrollWheel" are deltas of one frame).
    void EndFrame();
    void Clear();

  private:
    struct ButtonState {
        bool held = false;
        bool down = false;
        bool up = false;
        bool releaseNextFrame = false;
    };
    static void Set(ButtonState& s, bool held);

    std::unordered_map<std::string, float> axes_;
    std::unordered_map<int, ButtonState> keys_;
    std::unordered_map<std::string, ButtonState> buttons_;
};

}  // namespace velmora
