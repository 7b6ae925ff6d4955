// The gamepad, through SDL's game controllers: in a mission the sticks move and look, the
// triggers aim and fire and the buttons act; over menus and panels the d-pad moves a focus among
// the buttons on screen and A presses the focused one through the same hit-test as a tap.
#include <SDL2/SDL.h>

#include <cmath>

#include "app/window/frontend.h"

namespace velmora::app {
namespace {

constexpr float kStickDeadZone = 0.18f;
constexpr float kTriggerPress = 0.5f;
constexpr float kPadLookPerSecond = 75;  // look-axis units a second with the right stick pushed home

float AxisValue(Sint16 raw) {
    return std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f);
}

// The stick's position with the dead zone taken out and the rest stretched back to 0..1.
Vec2 Shaped(Vec2 v) {
    const float length = glm::length(v);
    if (length < kStickDeadZone) return {0, 0};
    const float scaled = std::min(1.0f, (length - kStickDeadZone) / (1 - kStickDeadZone));
    return v / length * scaled;
}

// What each face and shoulder button does in a mission.
const char* ActionOf(Uint8 button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A:
            return "Jump";
        case SDL_CONTROLLER_BUTTON_B:
            return "Crouch";
        case SDL_CONTROLLER_BUTTON_X:
            return "Reload";
        case SDL_CONTROLLER_BUTTON_Y:
            return "Use";
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
            return "Grenade";
        case SDL_CONTROLLER_BUTTON_LEFTSTICK:
            return "Sprint";
        case SDL_CONTROLLER_BUTTON_BACK:
            return "ToggleCamera";
        default:
            return nullptr;
    }
}

}  // namespace

void Frontend::GamepadEvent(const SDL_Event& e) {
    ControlFeed& controls = ui_->controls();
    switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED:
            if (SDL_IsGameController(e.cdevice.which)) {
                if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which))
                    pads_[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad))] = pad;
            }
            return;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (auto it = pads_.find(e.cdevice.which); it != pads_.end()) {
                SDL_GameControllerClose(it->second);
                pads_.erase(it);
                ReleasePad();
            }
            return;
        case SDL_CONTROLLERAXISMOTION: {
            ui_->NoteInput(InputKind::Desktop);
            const float v = AxisValue(e.caxis.value);
            switch (e.caxis.axis) {
                case SDL_CONTROLLER_AXIS_LEFTX:
                    padLeft_.x = v;
                    break;
                case SDL_CONTROLLER_AXIS_LEFTY:
                    padLeft_.y = -v;
                    break;
                case SDL_CONTROLLER_AXIS_RIGHTX:
                    padRight_.x = v;
                    break;
                case SDL_CONTROLLER_AXIS_RIGHTY:
                    padRight_.y = -v;
                    break;
                case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
                    controls.Hold("Aim", kPadSource, v > kTriggerPress);
                    break;
                case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
                    controls.Hold("Fire", kPadSource, v > kTriggerPress);
                    break;
                default:
                    break;
            }
            UpdateKeyMove();
            return;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            ui_->NoteInput(InputKind::Desktop);
            const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
            const Uint8 button = e.cbutton.button;
            if (button == SDL_CONTROLLER_BUTTON_START) {
                if (down) TogglePause();
                return;
            }
            // Over menus and panels the pad picks and presses buttons; in a mission it plays.
            if (!LookAreaReachable()) {
                if (!down) return;
                switch (button) {
                    case SDL_CONTROLLER_BUTTON_DPAD_UP:
                        ui_->MoveFocus({0, -1});
                        break;
                    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
                        ui_->MoveFocus({0, 1});
                        break;
                    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
                        ui_->MoveFocus({-1, 0});
                        break;
                    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
                        ui_->MoveFocus({1, 0});
                        break;
                    case SDL_CONTROLLER_BUTTON_A:
                        ui_->PressFocus();
                        break;
                    case SDL_CONTROLLER_BUTTON_B:  // the back key, as Backspace is
                        controls.HoldKey(KeyCode::Escape, true);
                        controls.HoldKey(KeyCode::Escape, false);
                        break;
                    default:
                        break;
                }
                return;
            }
            if (button == SDL_CONTROLLER_BUTTON_RIGHTSHOULDER) {
                if (down) TapWidget(kHealthKitWidget);
                return;
            }
            if (const char* action = ActionOf(button)) controls.Hold(action, kPadSource, down);
            return;
        }
        default:
            return;
    }
}

void Frontend::ReleasePad() {
    padLeft_ = padRight_ = {0, 0};
    for (const char* action :
         {"Aim", "Fire", "Jump", "Crouch", "Reload", "Use", "Grenade", "Sprint", "ToggleCamera"})
        ui_->controls().Hold(action, kPadSource, false);
    UpdateKeyMove();
}

void Frontend::PadLook(float dt) {
    const Vec2 look = Shaped(padRight_);
    if (look == Vec2{0, 0} || !(dt > 0)) return;
    const PlayerSettings& s = ui_->settings();
    const float invert = s.padInvert ? -1.0f : 1.0f;
    ui_->controls().AddLook(Vec2{look.x, look.y * invert} * (kPadLookPerSecond * s.padSensitivity * dt));
}

Vec2 Frontend::PadMove() const {
    return Shaped(padLeft_);
}

}  // namespace velmora::app
