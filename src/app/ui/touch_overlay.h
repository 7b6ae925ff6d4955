// The in-mission touch controls: a move stick, a look area and the action buttons (fire, aim,
// jump, crouch, reload, grenade, use, pause), operated by fingers or the mouse. They are laid out
// for the real screen: anchored to its corners inside the safe area and sized in millimetres.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "app/ui/control_feed.h"
#include "app/ui/player_settings.h"
#include "app/ui/ui_painter.h"

namespace velmora::app {

// One control as the layout defines it, for the right hand; the left-handed layout mirrors it.
struct TouchControlSpec {
    std::string control;  // the name its tweaks and region go by: "Fire", "Fire2", "Stick", ...
    std::string button;   // the Input layer's name ("Fire", "Aim", ...); empty for the stick
    std::string label;
    Vec2 anchor;    // corner or edge of the safe area, 0..1
    Vec2 offsetMm;  // of the centre from that point
    float diameterMm;
};

struct TouchButton {
    std::string control;  // region "Touch" + control
    std::string button;
    std::string label;
    Vec2 centre;  // canvas units
    float radius;
    float opacity;  // times the player's control opacity
};

struct TouchLayout {
    PixelRect stickZone;  // where a finger takes the stick
    Vec2 stickHome;       // where the stick rests
    float stickRadius;
    float stickOpacity = 1;
    PixelRect lookArea;
    std::vector<TouchButton> buttons;
    float unitsPerMm = kPhoneUnitsPerMm;

    const TouchButton* Find(std::string_view control) const;
};

// The smallest a control may be on any screen, millimetres: about a fingertip.
inline constexpr float kMinControlMm = 9;
// Of the stick's radius: the knob reads nothing inside the dead zone and full at the travel;
// beyond the rim (the finger off the stick's edge, pushing forward) the player sprints.
inline constexpr float kStickDeadZone = 0.15f;
inline constexpr float kStickTravel = 0.8f;

class TouchOverlay {
  public:
    explicit TouchOverlay(ControlFeed& feed) : feed_(feed) {}

    // The controls of the default layout, right-handed.
    static const std::vector<TouchControlSpec>& Specs();
    // The layout on `view`'s screen with the player's hand, tweaks and second FIRE.
    static TouchLayout LayoutFor(const CanvasView& view, const PlayerSettings& settings);

    // Draws the controls and lays out their regions. The look and stick areas give way to any
    // control under them (the heads-up display's buttons), so that what a player sees is what a
    // tap reaches. `sceneHasButton` tells which controls the scene already shows as its own.
    // `zoomed`: the view is zoomed in now (the AIM button shows it).
    void Paint(UiPainter& painter, const PlayerSettings& settings, bool zoomed,
               const std::function<bool(const std::string&)>& sceneHasButton = {});
    // The controls went off screen: every finger lets go.
    void Release();

    const TouchLayout& layout() const { return layout_; }
    // Where the stick is drawn now (it follows the finger that took it).
    Vec2 StickCentre() const { return stickCentre_.value_or(layout_.stickHome); }
    // The move axes for a knob `offset` from the stick's centre (canvas units), with the dead
    // zone and the travel; and whether it is far enough out to sprint.
    static Vec2 StickAxes(Vec2 offset, float radius);
    static bool StickSprints(Vec2 offset, float radius);

  private:
    void StickEvent(const PointerEvent& e);
    void LookEvent(const PointerEvent& e);
    // The largest text size from `size` down at which `label` is no wider than `width`.
    int LabelSize(UiPainter& painter, const std::string& label, int size, float width);

    ControlFeed& feed_;
    TouchLayout layout_;
    std::optional<Vec2> stickCentre_;
    int64_t stickPointer_ = 0;
    std::set<int64_t> lookPointers_;  // fingers that landed in the stick's zone while it was taken
    Vec2 knob_{0, 0};  // offset of the finger from the stick's centre, canvas units (not clamped)
    bool leftHanded_ = false;
    // The same labels on the same buttons come back every frame: each fit is worked out once.
    std::map<std::tuple<std::string, int, float>, int> labelSizes_;
};

}  // namespace velmora::app
