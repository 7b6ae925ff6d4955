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
    // The scene's own button that stands in this place (the heads-up display's pause button and
    // health kit): the front end puts it where the layout says, and the overlay draws nothing.
    std::string sceneButton = {};
    // A press of it costs the player something at once (a pause with its advert, a kit, a
    // grenade): it keeps kFightGapMm clear of every other control.
    bool costly = false;
};

struct TouchButton {
    std::string control;  // region "Touch" + control
    std::string button;
    std::string label;
    Vec2 centre;  // canvas units
    float radius;
    float opacity;  // times the player's control opacity
    std::string sceneButton = {};
    bool costly = false;
    // Where the default layout has it: a control moved onto another one goes back there.
    Vec2 home{0, 0};
};

struct TouchLayout {
    PixelRect stickZone;  // where a finger takes the stick
    Vec2 stickHome;       // where the stick rests
    float stickRadius;
    float stickOpacity = 1;
    PixelRect lookArea;
    Vec2 stickDefault{0, 0};  // where the default layout has the stick
    std::vector<TouchButton> buttons;
    float unitsPerMm = kPhoneUnitsPerMm;
    // Controls the player's tweaks had put onto another control (or too near a costly one),
    // shown at their default place instead.
    std::vector<std::string> mended;

    const TouchButton* Find(std::string_view control) const;
    // The control (or "Stick") nearer than the gap allows to `control`, empty when none.
    std::string Crowding(std::string_view control) const;
};

// The smallest a control may be on any screen, millimetres: about a fingertip.
inline constexpr float kMinControlMm = 9;
// Edge to edge, millimetres: between any two controls, and around a costly one.
inline constexpr float kControlGapMm = 4;
inline constexpr float kFightGapMm = 9;
// The stick's zone keeps this far from the screen's side edge, where a phone's back gesture starts.
inline constexpr float kStickEdgeMarginMm = 8;
// Of the stick's radius: the knob reads nothing inside the dead zone and full at the travel;
// beyond the rim (the finger off the stick's edge, pushing forward) the player sprints.
inline constexpr float kStickDeadZone = 0.15f;
inline constexpr float kStickTravel = 0.8f;

// What the controls show of the player's state this frame.
struct TouchState {
    bool zoomed = false;    // AIM lights up
    bool crouched = false;  // CROUCH lights up
    int grenades = -1;      // shown on GRENADE; below 0: not known
};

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
    // `state`: what AIM, CROUCH and GRENADE show.
    void Paint(UiPainter& painter, const PlayerSettings& settings, const TouchState& state,
               const std::function<bool(const std::string&)>& sceneHasButton = {});
    // The controls went off screen: every finger lets go.
    void Release();

    const TouchLayout& layout() const { return layout_; }
    // The stick stays pushed forward at a sprint after its finger let go past the rim, until a
    // finger lands on its zone again.
    bool SprintLocked() const { return sprintLocked_; }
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
    bool sprintLocked_ = false;
    bool leftHanded_ = false;
    // The same labels on the same buttons come back every frame: each fit is worked out once.
    std::map<std::tuple<std::string, int, float>, int> labelSizes_;
};

}  // namespace velmora::app
