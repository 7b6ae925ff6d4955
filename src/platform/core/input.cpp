// The touch-controls input layer.
#include "input.h"

namespace velmora {

// Stores axis values and button states by name or key code; writers feed them, and the const
// getters read them back as 0 or false when nothing was fed. Changes of held state go through Set,
// which turns them into down and up edges that stay until EndFrame. A tap is a press with a mark
// that the next EndFrame turns into a release.
float Input::GetAxis(std::string_view name) const {
    auto it = axes_.find(std::string(name));
    return it == axes_.end() ? 0.0f : it->second;
}

void Input::SetAxis(std::string_view name, float value) {
    axes_[std::string(name)] = value;
}

// Edges come from comparing with the previous state, so feeding true repeatedly raises down once.
// A press and release within one frame leaves down and up both true and held false.
void Input::Set(ButtonState& s, bool held) {
    if (held && !s.held) s.down = true;
    if (!held && s.held) s.up = true;
    s.held = held;
    // A new feed cancels a pending tap, so the Tap methods must set this flag after calling Set.
    s.releaseNextFrame = false;
}

bool Input::GetKey(KeyCode key) const {
    auto it = keys_.find(static_cast<int>(key));
    return it != keys_.end() && it->second.held;
}
bool Input::GetKeyDown(KeyCode key) const {
    auto it = keys_.find(static_cast<int>(key));
    return it != keys_.end() && it->second.down;
}
bool Input::GetKeyUp(KeyCode key) const {
    auto it = keys_.find(static_cast<int>(key));
    return it != keys_.end() && it->second.up;
}
void Input::SetKey(KeyCode key, bool held) {
    Set(keys_[static_cast<int>(key)], held);
}
void Input::TapKey(KeyCode key) {
    auto& s = keys_[static_cast<int>(key)];
    Set(s, true);
    s.releaseNextFrame = true;
}

bool Input::GetButton(std::string_view name) const {
    auto it = buttons_.find(std::string(name));
    return it != buttons_.end() && it->second.held;
}
bool Input::GetButtonDown(std::string_view name) const {
    auto it = buttons_.find(std::string(name));
    return it != buttons_.end() && it->second.down;
}
bool Input::GetButtonUp(std::string_view name) const {
    auto it = buttons_.find(std::string(name));
    return it != buttons_.end() && it->second.up;
}
void Input::SetButton(std::string_view name, bool held) {
    Set(buttons_[std::string(name)], held);
}
void Input::TapButton(std::string_view name) {
    auto& s = buttons_[std::string(name)];
    Set(s, true);
    s.releaseNextFrame = true;
}

void Input::EndFrame() {
    auto endFrame = [](ButtonState& s) {
        s.down = false;
        s.up = false;
        if (s.releaseNextFrame) {
            s.releaseNextFrame = false;
            s.held = false;
            s.up = true;  // seen as released in the next frame
        }
    };
    for (auto& [k, s] : keys_) endFrame(s);
    for (auto& [k, s] : buttons_) endFrame(s);
    // Only these deltas are zeroed; another axis keeps its value until it is fed again.
    for (const char* delta : {"Mouse X", "Mouse Y", "Mouse ScrollWheel"}) {
        auto it = axes_.find(delta);
        if (it != axes_.end()) it->second = 0;
    }
}

// No up edge is raised for keys held at this moment.
void Input::Clear() {
    axes_.clear();
    keys_.clear();
    buttons_.clear();
}

}  // namespace velmora
