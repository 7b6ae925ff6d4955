// The settings panel's rows and what each does to the player's settings.
#include "app/ui/settings_panel.h"

#include <cmath>
#include <cstdio>

#include "scenes/key_legend.h"

namespace velmora::app {
namespace {

// Draws the settings dialog and registers its tap and drag regions each time it is painted while
// open. Paint places the frame, then the tabs, then the rows of the page held in page_, and the
// rows read that frame to position themselves. Rows draw from the shared PlayerSettings, while
// their handlers run later and write back to it, so a change shows at the next paint. Toggles and
// choices go through Change, which constrains and reports at once; sliders write while dragged and
// report on release.
const PixelRect kFrameOnReference{{250, 40}, {780, 640}};
constexpr float kRowHeight = 50;
constexpr float kFirstRow = 130;

std::string Format(float value, bool percent) {
    char text[16];
    // Rounds to the nearest unit instead of cutting off: 0.456 becomes "46%", and without the
    // percent flag 1.26 becomes "1.3x".
    if (percent)
        std::snprintf(text, sizeof text, "%d%%", static_cast<int>(std::lround(value * 100)));
    else
        std::snprintf(text, sizeof text, "%.1fx", static_cast<double>(value));
    return text;
}

// Label and control share one line inside the 780-unit frame: the label takes 50 to 380 and the
// control 390 to 730, which leaves the same 50-unit margin on both sides.
PixelRect LabelBox(const PixelRect& frame, float y) {
    return {{frame.min.x + 50, y}, {330, kRowHeight}};
}
PixelRect ControlBox(const PixelRect& frame, float y) {
    // Six units off the top and bottom make the control 38 high in a 50-unit row, so controls in
    // neighbouring rows stay 12 apart.
    return {{frame.min.x + 390, y + 6}, {340, kRowHeight - 12}};
}

}  // namespace

// Applies an edit in one step and hands the listener the old settings; by then the new ones are
// already in settings_, so it can compare the two.
void SettingsPanel::Change(const std::function<void(PlayerSettings&)>& change) {
    const PlayerSettings before = settings_;
    change(settings_);
    settings_.Constrain();
    // The comparison comes after Constrain, so an edit that is constrained back to the old value,
    // or a tap on the option already chosen, reports nothing. The listener may be empty, and
    // calling an empty std::function would throw.
    if (changed_ && !(before == settings_)) changed_(before);
}

void SettingsPanel::PaintGear(UiPainter& painter, Vec2 centre) {
    const PixelRect r = painter.view().Tappable({centre - Vec2{36, 36}, {72, 72}});
    const uint64_t key = KeyOf("SettingsGear");
    painter.AddRegion({r, key, "SettingsGear", TapHandler([this] { Open(); })});
    painter.ButtonFace(r, Color{0.16f, 0.18f, 0.22f, 0.95f}, key, true);
    painter.Gear(centre, 24, theme::kGold);
}

// Edits a float through a member pointer, so one body serves every slider. It skips Change because
// a drag is many small writes that should reach the listener as one change.
void SettingsPanel::SliderRow(UiPainter& painter, float y, const std::string& name, const std::string& label,
                              float PlayerSettings::*member, float min, float max, bool percent,
                              const std::function<std::string(float)>& format) {
    painter.PlainText(label, LabelBox(frame_, y), 22, Color{1, 1, 1, 1}, TextAlignment::MiddleLeft, name,
                      true, false);
    const PixelRect control = ControlBox(frame_, y);
    // The 340-unit control splits into a 260-unit track, an 8-unit gap and 72 units for the value
    // text.
    const PixelRect track{control.min, {control.size.x - 80, control.size.y}};
    const uint64_t key = KeyOf(name);
    painter.AddRegion({track, key, name,
                       DragHandler(
                           [this, member, min, max, track](float at) {
                               // Turns the finger's position into a share of the track, which the
                               // write below maps onto the range: on a 0 to 1 volume, a share of
                               // 0.25 gives 0.25, shown as "25%".
                               at = UiPainter::SliderValueAt(track, at);
                               // Only the first movement of a drag takes the snapshot; taking it
                               // again on later ones would lose the value the player started from.
                               if (!dragging_) {
                                   dragStart_ = settings_;
                                   dragging_ = true;
                               }
                               settings_.*member = min + (max - min) * at;
                               settings_.Constrain();
                           },
                           [this] {
                               dragging_ = false;
                               // Compares the start of the drag with its end, so a slider pulled
                               // from 0.3 to 0.8 and back to 0.3 reports nothing.
                               if (changed_ && !(dragStart_ == settings_)) changed_(dragStart_);
                           })});
    const float value = settings_.*member;
    // The inverse of the mapping in the drag handler, so the knob sits where the finger put it. It
    // divides by the range, so max must differ from min.
    painter.SliderFace(track, (value - min) / (max - min), key, true);
    painter.PlainText(format ? format(value) : Format(value, percent),
                      {{track.max().x + 8, control.min.y}, {72, control.size.y}}, 20, theme::kGold,
                      TextAlignment::MiddleRight, name, true, false);
}

void SettingsPanel::ToggleRow(UiPainter& painter, float y, const std::string& name, const std::string& label,
                              bool PlayerSettings::*member) {
    painter.PlainText(label, LabelBox(frame_, y), 22, Color{1, 1, 1, 1}, TextAlignment::MiddleLeft, name,
                      true, false);
    const PixelRect control = ControlBox(frame_, y);
    const uint64_t key = KeyOf(name);
    // The whole control box takes the tap, the word included. The flip reads the value when
    // tapped, not the one that was painted.
    painter.AddRegion({control, key, name, TapHandler([this, member] {
                           Change([member](PlayerSettings& s) { s.*member = !(s.*member); });
                       })});
    const bool on = settings_.*member;
    // The text box stops 96 units short of the control's right edge, which keeps the word clear of
    // that end.
    painter.PlainText(on ? "ON" : "OFF", {control.min, {control.size.x - 96, control.size.y}}, 20,
                      on ? theme::kGold : theme::kMuted, TextAlignment::MiddleRight, name, true, false);
    painter.ToggleFace(control, on, key, true);
}

void SettingsPanel::ChoiceRow(UiPainter& painter, float y, const std::string& name, const std::string& label,
                              const std::vector<std::string>& options, int selected,
                              const std::function<void(int)>& choose) {
    painter.PlainText(label, LabelBox(frame_, y), 22, Color{1, 1, 1, 1}, TextAlignment::MiddleLeft, name,
                      true, false);
    const PixelRect control = ControlBox(frame_, y);
    // Options share the width equally, so the list must not be empty. Three options get 113.3
    // units each, and the 3-unit inset on both sides leaves buttons 107.3 wide with 6 between
    // them.
    const float w = control.size.x / static_cast<float>(options.size());
    for (size_t i = 0; i < options.size(); ++i) {
        const PixelRect r{{control.min.x + w * static_cast<float>(i) + 3, control.min.y},
                          {w - 6, control.size.y}};
        // Joining row and option, as in "QualityLOW", gives each button a name and key of its own;
        // the row's name alone would be the same for all of them.
        const std::string part = name + options[i];
        const uint64_t key = KeyOf(part);
        const int index = static_cast<int>(i);
        // Copies choose into the handler, because the caller's function is a temporary that is
        // gone by the time a tap arrives.
        painter.AddRegion({r, key, part, TapHandler([choose, index] { choose(index); })});
        const bool on = index == selected;
        painter.ButtonFace(r, on ? theme::kGoldDeep : Color{0.2f, 0.21f, 0.25f, 1}, key, true);
        painter.PlainText(options[i], r, 18, on ? Color{1, 1, 1, 1} : Color{0.8f, 0.81f, 0.84f, 1},
                          TextAlignment::MiddleCenter, part, true, false);
    }
}

void SettingsPanel::PaintTabs(UiPainter& painter) {
    struct Tab {
        const char* label;
        const char* name;
        int page;
        PixelRect rect;
    };
    // Built on each call because the positions follow frame_. Measured from the frame's left edge,
    // TOUCH takes 20 to 132, GAME 508 to 620 and SOUND & KEYS 628 to 760, leaving the middle to
    // the title.
    const Tab tabs[] = {
        {"GAME", "SettingsTabGame", kGamePage, {{frame_.max().x - 272, frame_.min.y + 18}, {112, 32}}},
        {"SOUND & KEYS",
         "SettingsTabKeys",
         kKeysPage,
         {{frame_.max().x - 152, frame_.min.y + 18}, {132, 32}}},
        {"TOUCH", "SettingsTabTouch", kTouchPage, {{frame_.min.x + 20, frame_.min.y + 18}, {112, 32}}},
    };
    for (const Tab& t : tabs) {
        const uint64_t key = KeyOf(t.name);
        // Copied out of the table, which no longer exists when the handler runs.
        const int page = t.page;
        painter.AddRegion({t.rect, key, t.name, TapHandler([this, page] { page_ = page; })});
        painter.ButtonFace(t.rect, page_ == t.page ? theme::kGoldDeep : Color{0.2f, 0.21f, 0.25f, 1}, key,
                           true);
        painter.PlainText(t.label, t.rect, 14, Color{1, 1, 1, 1}, TextAlignment::MiddleCenter, t.name, true,
                          false);
    }
}

void SettingsPanel::PaintKeysPage(UiPainter& painter, float y) {
    SliderRow(painter, y, "MusicVolume", "MUSIC VOLUME", &PlayerSettings::musicVolume, 0, 1, true);
    SliderRow(painter, y + kRowHeight, "PadSensitivity", "GAMEPAD LOOK", &PlayerSettings::padSensitivity,
              PlayerSettings::kMinSensitivity, PlayerSettings::kMaxSensitivity, false);
    ToggleRow(painter, y + 2 * kRowHeight, "PadInvert", "INVERT GAMEPAD LOOK", &PlayerSettings::padInvert);
    // The desktop's keys in two columns.
    const float top = y + 3 * kRowHeight + 14;
    painter.PlainText("KEYS", {{frame_.min.x + 50, top}, {200, 28}}, 20, theme::kGold,
                      TextAlignment::MiddleLeft, "KeysTitle", true, false);
    // Rounds up, so an odd count puts the extra entry on the left: with 7 entries, 0 to 3 go left
    // and 4 to 6 go right, entry 4 back on row 0. An empty legend skips the loop, so the remainder
    // by half never divides by zero.
    const size_t half = (scenes::kKeyLegend.size() + 1) / 2;
    for (size_t i = 0; i < scenes::kKeyLegend.size(); ++i) {
        const float x = frame_.min.x + 50 + (i < half ? 0.0f : 345.0f);
        const float rowY = top + 32 + 24 * static_cast<float>(i % half);
        painter.PlainText(std::string(scenes::kKeyLegend[i].keys), {{x, rowY}, {120, 24}}, 15, theme::kGold,
                          TextAlignment::MiddleLeft, "Key" + std::to_string(i), true, false);
        // Each column is 340 units wide, 120 for the keys and 215 for the action after a 5-unit
        // gap, so the left one ends 5 short of the right one's start.
        painter.PlainText(std::string(scenes::kKeyLegend[i].action), {{x + 125, rowY}, {215, 24}}, 15,
                          Color{0.85f, 0.86f, 0.9f, 1}, TextAlignment::MiddleLeft,
                          "Action" + std::to_string(i), false, false);
    }
}

void SettingsPanel::Paint(UiPainter& painter) {
    if (!open_) return;
    const PixelRect whole = painter.view().Whole();
    // The constant is centred on (640, 360), the middle of a 1280 by 720 canvas, and Centred()
    // shifts it for the current view. This must precede the tabs and rows, which all read frame_.
    frame_ = {kFrameOnReference.min + painter.view().Centred(), kFrameOnReference.size};
    // Spans the whole view with no handler of its own, and is registered ahead of the dialog's
    // controls.
    painter.AddRegion({whole, KeyOf("SettingsShade"), "SettingsShade", nullptr});
    painter.Rect(whole, Color{0, 0, 0, 0.65f});
    painter.DialogFrame(frame_, theme::kPanel);
    painter.PlainText("SETTINGS", {frame_.min + Vec2{0, 22}, {frame_.size.x, 60}}, 40, theme::kGold,
                      TextAlignment::MiddleCenter, "SettingsTitle", true, false);
    painter.Rect({{frame_.min.x + 50, frame_.min.y + 92}, {frame_.size.x - 100, 2}},
                 WithAlpha(theme::kGold, 0.4f));

    PaintTabs(painter);
    // Rows start 100 units below the frame's top, just under the rule at 92. The game page's nine
    // rows end at 550 and DONE starts at 558, so a tenth row would run into the button.
    float y = frame_.min.y + kFirstRow - 30;
    if (page_ == kKeysPage)
        PaintKeysPage(painter, y);
    else if (page_ == kTouchPage)
        PaintTouch(painter, y);
    else
        PaintMain(painter, y);

    const PixelRect done{{frame_.center().x - 130, frame_.max().y - 82}, {260, 62}};
    const uint64_t key = KeyOf("SettingsClose");
    painter.AddRegion({done, key, "SettingsClose", TapHandler([this] { Close(); })});
    painter.ButtonFace(done, theme::kRed, key, true);
    painter.PlainText("DONE", done, 28, Color{1, 1, 1, 1}, TextAlignment::MiddleCenter, "SettingsClose", true,
                      false);
}

// Only runs the callback it is given; it neither edits settings nor calls the listener itself.
void SettingsPanel::ButtonRow(UiPainter& painter, float y, const std::string& name, const std::string& label,
                              const std::string& caption, std::function<void()> onTap) {
    painter.PlainText(label, LabelBox(frame_, y), 22, Color{1, 1, 1, 1}, TextAlignment::MiddleLeft, name,
                      true, false);
    const PixelRect control = ControlBox(frame_, y);
    const uint64_t key = KeyOf(name);
    painter.AddRegion({control, key, name, TapHandler(std::move(onTap))});
    painter.ButtonFace(control, Color{0.2f, 0.21f, 0.25f, 1}, key, true);
    painter.PlainText(caption, control, 18, theme::kGold, TextAlignment::MiddleCenter, name, true, false);
}

void SettingsPanel::PaintMain(UiPainter& painter, float y) {
    // Hands out the current row's y and moves on by one row: from 100 it returns 100 and leaves y
    // at 150. Rows therefore appear in the order of the calls, and adding one shifts those below
    // it.
    const auto next = [&y] { return (y += kRowHeight) - kRowHeight; };
    SliderRow(painter, next(), "LookSensitivity", "LOOK SENSITIVITY", &PlayerSettings::lookSensitivity,
              PlayerSettings::kMinSensitivity, PlayerSettings::kMaxSensitivity, false);
    SliderRow(painter, next(), "AimSensitivity", "AIM SENSITIVITY", &PlayerSettings::aimSensitivity,
              PlayerSettings::kMinSensitivity, PlayerSettings::kMaxSensitivity, false);
    // The option's index is cast straight to the enum, so the labels must stay in the order of
    // LookCurve's values. GRAPHICS relies on the same match with GraphicsQuality.
    ChoiceRow(painter, next(), "LookCurve", "LOOK RESPONSE", {"LINEAR", "GENTLE ACCEL."},
              static_cast<int>(settings_.lookCurve), [this](int i) {
                  Change([i](PlayerSettings& s) { s.lookCurve = static_cast<PlayerSettings::LookCurve>(i); });
              });
    ToggleRow(painter, next(), "InvertLook", "INVERT LOOK", &PlayerSettings::invertLook);
    ToggleRow(painter, next(), "AutoFire", "AUTO-FIRE", &PlayerSettings::autoFire);
    ButtonRow(painter, next(), "TouchControls", "TOUCH CONTROLS", "HANDS, AIM, LAYOUT",
              [this] { page_ = kTouchPage; });
    SliderRow(painter, next(), "SoundVolume", "SOUND VOLUME", &PlayerSettings::soundVolume, 0, 1, true);
    ChoiceRow(painter, next(), "Quality", "GRAPHICS", {"LOW", "MEDIUM", "HIGH"},
              static_cast<int>(settings_.quality), [this](int i) {
                  Change([i](PlayerSettings& s) { s.quality = static_cast<GraphicsQuality>(i); });
              });
    // A cap of 30 or less lights "30" and anything higher lights "60". Painting leaves the stored
    // number alone; only a tap writes 30 or 60.
    ChoiceRow(painter, next(), "FrameRate", "FRAME RATE", {"30", "60"}, settings_.frameRateCap <= 30 ? 0 : 1,
              [this](int i) { Change([i](PlayerSettings& s) { s.frameRateCap = i == 0 ? 30 : 60; }); });
}

void SettingsPanel::PaintTouch(UiPainter& painter, float y) {
    const auto next = [&y] { return (y += kRowHeight) - kRowHeight; };
    ChoiceRow(painter, next(), "AimMode", "AIMING", {"TAP TO TOGGLE", "HOLD"}, settings_.aimHold ? 1 : 0,
              [this](int i) { Change([i](PlayerSettings& s) { s.aimHold = i == 1; }); });
    ToggleRow(painter, next(), "SecondFire", "SECOND FIRE BUTTON", &PlayerSettings::secondFire);
    ToggleRow(painter, next(), "LeftHanded", "LEFT-HANDED CONTROLS", &PlayerSettings::leftHanded);
    SliderRow(painter, next(), "ControlOpacity", "CONTROL OPACITY", &PlayerSettings::controlOpacity,
              PlayerSettings::kMinOpacity, PlayerSettings::kMaxOpacity, true);
    // The screen's density sizes the controls in millimetres; the far left is the display's own.
    SliderRow(painter, next(), "ScreenDpi", "SCREEN DENSITY", &PlayerSettings::screenDpi, 0,
              PlayerSettings::kMaxScreenDpi / 2, false, [](float dpi) {
                  // Neither a percentage nor a multiplier suits a density, so this row brings its
                  // own text: 160.4 reads "160 dpi" and 0 reads "AUTO".
                  return dpi > 0 ? std::to_string(static_cast<int>(std::lround(dpi))) + " dpi"
                                 : std::string("AUTO");
              });
    ButtonRow(painter, next(), "EditLayout", "BUTTON LAYOUT", "EDIT LAYOUT", [this] {
        // Looked up when tapped, so the callback can be set after the panel is built, and a tap
        // with none set does nothing. The panel stays open unless the callback closes it.
        if (onEditLayout) onEditLayout();
    });
}

}  // namespace velmora::app
