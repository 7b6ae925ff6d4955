// The in-mission touch controls: a move stick, a look area and the action buttons (fire, aim,
// jump, crouch, reload, grenade, use, pause), operated by fingers or the mouse.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/control_feed.h"
#include "app/player_settings.h"
#include "app/ui_painter.h"

namespace velmora::app {

struct TouchButton {
    std::string button;  // the Input layer's name: "Fire", "Aim", ...
    std::string label;
    Vec2 centre;         // reference canvas, right-handed layout
    float radius;
};

struct TouchLayout {
    PixelRect stickZone;  // where a finger takes the stick
    Vec2 stickHome;       // where the stick rests
    float stickRadius;
    PixelRect lookArea;
    std::vector<TouchButton> buttons;
};

class TouchOverlay {
public:
    explicit TouchOverlay(ControlFeed& feed) : feed_(feed) {}

    // The layout for the right hand, or mirrored for the left (the pause button stays centred).
    static TouchLayout LayoutFor(bool leftHanded);

    // Draws the controls and lays out their regions (look area first, so buttons lie above it).
    // `sceneHasButton` tells which controls the scene already shows as buttons of its own.
    void Paint(UiPainter& painter, const PlayerSettings& settings,
               const std::function<bool(const std::string&)>& sceneHasButton = {});
    // The controls went off screen: every finger lets go.
    void Release();

    // Where the stick is drawn now (it follows the finger that took it).
    Vec2 StickCentre() const { return stickCentre_.value_or(layout_.stickHome); }

private:
    void StickEvent(const PointerEvent& e);

    ControlFeed& feed_;
    TouchLayout layout_ = LayoutFor(false);
    std::optional<Vec2> stickCentre_;
    int64_t stickPointer_ = 0;
    Vec2 knob_{0, 0};  // offset of the knob from the stick's centre, reference pixels
};

}  // namespace velmora::app
