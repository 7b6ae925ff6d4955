// The player's controls of this frame.
#include "shooter/input_state.h"

#include <algorithm>
#include <string>

#include "platform/core/engine.h"

namespace velmora {

// Copies the controls of the current frame into plain fields for other components. Update only
// forwards to Read, which can also be called directly to refresh the fields at once. Read
// overwrites every control field on each call, so no press carries over from the frame before, and
// with inputEnabled off they all come out as 0 or false.
void InputState::Update() {
    Read();
}

void InputState::Read() {
    const Input& in = Controls();
    const bool on = inputEnabled;
    auto held = [&](const char* button, KeyCode key) {
        return on && (in.GetButton(button) || in.GetKey(key));
    };
    auto down = [&](const char* button, KeyCode key) {
        return on && (in.GetButtonDown(button) || in.GetKeyDown(key));
    };

    // The move axes are held to -1..1, while the look and scroll values below pass through
    // unclamped.
    moveX = on ? std::clamp(in.GetAxis("Horizontal"), -1.0f, 1.0f) : 0;
    moveY = on ? std::clamp(in.GetAxis("Vertical"), -1.0f, 1.0f) : 0;
    lookX = on ? in.GetAxis("Mouse X") : 0;
    lookY = on ? in.GetAxis("Mouse Y") : 0;
    scroll = on ? in.GetAxis("Mouse ScrollWheel") : 0;
    fireHold = on && in.GetButton("Fire");
    firePress = on && in.GetButtonDown("Fire");
    zoomHold = on && in.GetButton("Aim");
    zoomPress = on && in.GetButtonDown("Aim");
    jumpPress = down("Jump", KeyCode::Space);
    crouchPress = down("Crouch", KeyCode::C);
    pronePress = down("Prone", KeyCode::Z);
    sprintHold = held("Sprint", KeyCode::LeftShift);
    leanLeftHold = held("LeanLeft", KeyCode::Q);
    leanRightHold = held("LeanRight", KeyCode::E);
    reloadPress = down("Reload", KeyCode::R);
    grenadeHold = held("Grenade", KeyCode::G);
    grenadePress = down("Grenade", KeyCode::G);
    meleePress = down("Melee", KeyCode::LeftControl);
    usePress = down("Use", KeyCode::F);
    toggleCameraPress = down("ToggleCamera", KeyCode::Tab);
    toggleCameraHold = held("ToggleCamera", KeyCode::Tab);
    nextWeaponPress = on && in.GetButtonDown("NextWeapon");

    static constexpr KeyCode kSlots[] = {KeyCode::Alpha1, KeyCode::Alpha2, KeyCode::Alpha3, KeyCode::Alpha4};
    selectWeaponPress = 0;
    // The lowest slot wins: with 2 and 4 pressed in the same frame, 2 is selected. With input off
    // the loop never runs and the 0 stands.
    for (int slot = 1; slot <= 4 && on; ++slot) {
        const std::string button = "Weapon" + std::to_string(slot);
        if (in.GetButtonDown(button) || in.GetKeyDown(kSlots[slot - 1])) {
            selectWeaponPress = slot;
            break;
        }
    }
}

}  // namespace velmora
