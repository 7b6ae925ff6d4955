// The touch layout editor's controls, gestures and presets.
#include "app/ui/layout_editor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/ui/touch_overlay.h"

namespace velmora::app {
namespace {

// Rounds to the nearest whole percent rather than cutting off: 1.256 gives "126%".
std::string Percent(float value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d%%", static_cast<int>(std::lround(value * 100)));
    return text;
}

// What the player calls the heads-up display's pieces.
std::string HudPieceLabel(const std::string& piece) {
    static const std::pair<const char*, const char*> kLabels[] = {
        {"MiniMap", "MINI-MAP"}, {"Health", "HEALTH"},    {"Ammo", "AMMO"},
        {"Timer", "TIMER"},      {"EnemyCount", "KILLS"}, {"PauseButton", "PAUSE"}};
    for (const auto& [name, label] : kLabels)
        if (piece == name) return label;
    return piece;
}

}  // namespace

void LayoutEditor::Open() {
    open_ = true;
    grab_.reset();
    pinch_.reset();
    before_.reset();
    atOpen_ = settings_;
    refusal_.clear();
}

void LayoutEditor::Cancel() {
    if (atOpen_) {
        const PlayerSettings before = settings_;
        settings_.controlTweaks = atOpen_->controlTweaks;
        settings_.leftHanded = atOpen_->leftHanded;
        if (changed_ && !(before == settings_)) changed_(before);
    }
    Close();
}

// A slider calls this on every movement, so the snapshot is taken on the first call alone and
// keeps the state from before the whole gesture.
void LayoutEditor::Begin() {
    if (!before_) before_ = settings_;
}

void LayoutEditor::Commit() {
    settings_.Constrain();
    // A control let go on another one (or too near a costly one) goes back where it was; one
    // pushed past the screen's edge is stored where it is shown, so that it comes back.
    const TouchLayout shown = TouchOverlay::LayoutFor(view_, settings_);
    refusal_.clear();
    if (std::find(shown.mended.begin(), shown.mended.end(), selected_) != shown.mended.end()) {
        refusal_ = "TOO CLOSE TO ANOTHER CONTROL";
        if (before_) settings_ = *before_;
    } else if (auto it = settings_.controlTweaks.find(selected_); it != settings_.controlTweaks.end()) {
        Vec2 centre{0, 0}, home{0, 0};
        if (selected_ == "Stick") {
            centre = shown.stickHome;
            home = shown.stickDefault;
        } else if (const TouchButton* b = shown.Find(selected_)) {
            centre = b->centre;
            home = b->home;
        }
        Vec2 moved = (centre - home) / view_.unitsPerMm;
        if (settings_.leftHanded && selected_ != "Pause") moved.x = -moved.x;
        it->second.moveMm = moved;
    }
    if (before_ && changed_ && !(*before_ == settings_)) changed_(*before_);
    before_.reset();
}

void LayoutEditor::ControlEvent(const std::string& control, const PointerEvent& e) {
    switch (e.phase) {
        case PointerPhase::Down:
            if (grab_) return PinchEvent(e);  // a second finger on another control pinches the first
            grab_ = e.pointer;
            grabAt_ = e.position;
            selected_ = control;
            Begin();
            return;
        case PointerPhase::Move:
            if (pinch_ && e.pointer == *pinch_) return PinchEvent(e);
            if (!grab_ || e.pointer != *grab_) return;
            {
                // Moves are kept in the right hand's terms, and mirror with the layout.
                Vec2 delta = e.delta / unitsPerMm_;
                if (settings_.leftHanded && selected_ != "Pause") delta.x = -delta.x;
                Tweak(selected_).moveMm += delta;
            }
            grabAt_ = e.position;
            break;
        case PointerPhase::Up:
        case PointerPhase::Cancel:
            if (pinch_ && e.pointer == *pinch_) return PinchEvent(e);
            if (!grab_ || e.pointer != *grab_) return;
            grab_.reset();
            pinch_.reset();
            return Commit();
    }
    if (pinch_ && pinchStartDistance_ > 0)
        Tweak(selected_).scale = pinchStartScale_ * glm::distance(grabAt_, pinchAt_) / pinchStartDistance_;
    settings_.Constrain();
}

// Reached from the shade as well as from ControlEvent. It neither begins nor commits an edit: the
// grabbing finger has done the first and does the second when it lifts.
void LayoutEditor::PinchEvent(const PointerEvent& e) {
    switch (e.phase) {
        case PointerPhase::Down:
            // A pinch needs a grabbed control and a free second role, so a lone finger on the
            // shade and a third finger do nothing.
            if (!grab_ || pinch_) return;
            pinch_ = e.pointer;
            pinchAt_ = e.position;
            // Distance and scale at the start stay fixed for the whole pinch, so moves don't
            // compound. From scale 1.0 at 200 units apart, 300 units gives 1.5, before
            // constraining.
            pinchStartDistance_ = glm::distance(grabAt_, pinchAt_);
            pinchStartScale_ = Tweak(selected_).scale;
            return;
        case PointerPhase::Move:
            if (!pinch_ || e.pointer != *pinch_) return;
            pinchAt_ = e.position;
            // Two fingers that start on the same point give no ratio; the guard avoids dividing by
            // zero.
            if (pinchStartDistance_ > 0)
                Tweak(selected_).scale =
                    pinchStartScale_ * glm::distance(grabAt_, pinchAt_) / pinchStartDistance_;
            settings_.Constrain();
            return;
        case PointerPhase::Up:
        case PointerPhase::Cancel:
            // The grab stays, so the first finger can go on dragging or be pinched again within
            // the same edit.
            if (pinch_ && e.pointer == *pinch_) pinch_.reset();
            return;
    }
}

// Maps the track linearly to min..max and back for the face: with a range of 0.5 to 2, a fraction
// of 0.4 sets 1.1, and (1.1 - 0.5) / 1.5 draws it at 0.4 again. The handlers run after Paint, so
// they hold copies of the rectangle and range.
void LayoutEditor::Slider(UiPainter& painter, const PixelRect& r, const std::string& name,
                          const std::string& label, float PlayerSettings::ControlTweak::*member, float min,
                          float max) {
    painter.PlainText(label, {r.min - Vec2{0, 24}, {r.size.x, 22}}, 16, Color{1, 1, 1, 1},
                      TextAlignment::MiddleLeft, name, true, false);
    const uint64_t key = KeyOf(name);
    painter.AddRegion({r, key, name,
                       DragHandler(
                           [this, member, min, max, r](float at) {
                               Begin();
                               Tweak(selected_).*member = min + (max - min) * UiPainter::SliderValueAt(r, at);
                               settings_.Constrain();
                           },
                           [this] { Commit(); })});
    // Looked up with find, so painting adds no entry; a control without a tweak shows the default.
    const auto it = settings_.controlTweaks.find(selected_);
    const float value =
        it == settings_.controlTweaks.end() ? PlayerSettings::ControlTweak{}.*member : it->second.*member;
    painter.SliderFace(r, (value - min) / (max - min), key, true);
    painter.PlainText(Percent(value), {r.min - Vec2{0, 24}, {r.size.x, 22}}, 16, theme::kGold,
                      TextAlignment::MiddleRight, name, true, false);
}

void LayoutEditor::Button(UiPainter& painter, const PixelRect& r, const std::string& name,
                          const std::string& label, Color color, std::function<void()> onTap) {
    const uint64_t key = KeyOf(name);
    painter.AddRegion({r, key, name, TapHandler(std::move(onTap))});
    painter.ButtonFace(r, color, key, true);
    int size = 16;
    while (size > 10 && painter.TextWidth(label, size, true) > r.size.x - 8) --size;
    painter.PlainText(label, r, size, Color{1, 1, 1, 1}, TextAlignment::MiddleCenter, name, true, false);
}

void LayoutEditor::Paint(UiPainter& painter) {
    if (!open_) return;
    const CanvasView& view = painter.view();
    unitsPerMm_ = view.unitsPerMm;
    view_ = view;
    const PixelRect whole = view.Whole();
    painter.AddRegion({whole, KeyOf("LayoutEditorShade"), "LayoutEditorShade",
                       [this](const PointerEvent& e) { PinchEvent(e); }});
    painter.Rect(whole, Color{0.05f, 0.06f, 0.08f, 0.92f});

    // The heads-up display's pieces, as outlines the controls are laid out around.
    for (const auto& [name, rect] : hudPieces) {
        painter.RoundRect(rect, 6, Color{1, 1, 1, 0.08f}, Color{1, 1, 1, 0.05f});
        painter.PlainText(HudPieceLabel(name), rect, static_cast<int>(2.6f * view.unitsPerMm), theme::kMuted,
                          TextAlignment::MiddleCenter, "EditHud" + name, false, false);
    }
    // The controls where a mission shows them, each to drag, pinch and choose.
    const TouchLayout layout = TouchOverlay::LayoutFor(view, settings_);
    const float alpha = settings_.controlOpacity;
    auto control = [&](const std::string& name, const std::string& label, Vec2 centre, float radius,
                       float opacity) {
        const std::string region = "Edit" + name;
        painter.AddRegion({{centre - Vec2{radius, radius}, Vec2{radius, radius} * 2.0f},
                           KeyOf(region),
                           region,
                           [this, name](const PointerEvent& e) { ControlEvent(name, e); }});
        const bool chosen = name == selected_;
        painter.Circle(centre, radius, Color{0, 0, 0, 0.5f * alpha * opacity});
        painter.Ring(centre, radius, std::max(2.0f, 0.5f * view.unitsPerMm),
                     chosen ? theme::kGold : Color{1, 1, 1, 0.8f * alpha * opacity});
        int size = static_cast<int>(3.2f * view.unitsPerMm);
        while (size > 8 && painter.TextWidth(label, size, true) > radius * 1.8f) --size;
        painter.PlainText(label, {centre - Vec2{radius, radius}, Vec2{radius, radius} * 2.0f}, size,
                          Color{1, 1, 1, std::min(1.0f, alpha * opacity + 0.35f)},
                          TextAlignment::MiddleCenter, region, true, false);
    };
    control("Stick", "MOVE", layout.stickHome, layout.stickRadius, layout.stickOpacity);
    for (const TouchButton& b : layout.buttons)
        if (b.control != "Pause") control(b.control, b.label, b.centre, b.radius, b.opacity);

    // The bar along the top, where the heads-up display sits in a mission, clear of the controls.
    const PixelRect bar{{whole.center().x - 300, view.Safe().min.y + 6}, {600, 142}};
    painter.RoundRect(bar, 14, Color{0.1f, 0.11f, 0.14f, 0.96f}, Color{0.07f, 0.08f, 0.1f, 0.96f});
    painter.PlainText("TOUCH LAYOUT", {bar.min + Vec2{16, 4}, {260, 32}}, 22, theme::kGold,
                      TextAlignment::MiddleLeft, "LayoutEditorTitle", true, false);
    if (refusal_.empty())
        painter.PlainText("drag, pinch or slide: " + selected_, {bar.min + Vec2{280, 4}, {304, 32}}, 15,
                          theme::kMuted, TextAlignment::MiddleRight, "LayoutEditorHint", false, false);
    else
        painter.PlainText(refusal_, {bar.min + Vec2{280, 4}, {304, 32}}, 15, theme::kRed,
                          TextAlignment::MiddleRight, "LayoutEditorRefusal", true, false);
    Slider(painter, {bar.min + Vec2{16, 64}, {270, 28}}, "LayoutSize", "SIZE",
           &PlayerSettings::ControlTweak::scale, PlayerSettings::kMinControlScale,
           PlayerSettings::kMaxControlScale);
    Slider(painter, {bar.min + Vec2{314, 64}, {270, 28}}, "LayoutOpacity", "OPACITY",
           &PlayerSettings::ControlTweak::opacity, PlayerSettings::kMinOpacity, 1);
    const float w = 106, gap = 6, y = bar.min.y + 96;
    auto preset = [this](bool leftHanded, bool keepHand) {
        Begin();
        settings_.controlTweaks.clear();
        if (!keepHand) settings_.leftHanded = leftHanded;
        Commit();
    };
    const Color grey{0.2f, 0.21f, 0.25f, 1};
    auto at = [&](int i) {
        return PixelRect{{bar.min.x + 16 + static_cast<float>(i) * (w + gap), y}, {w, 40}};
    };
    Button(painter, at(0), "LayoutReset", "RESET", grey, [preset] { preset(false, true); });
    Button(painter, at(1), "LayoutDefault", "DEFAULT", grey, [preset] { preset(false, false); });
    Button(painter, at(2), "LayoutLeftHanded", "LEFT-HANDED", grey, [preset] { preset(true, false); });
    Button(painter, at(3), "LayoutCancel", "CANCEL", grey, [this] { Cancel(); });
    Button(painter, at(4), "LayoutDone", "DONE", theme::kRed, [this] { Close(); });
}

}  // namespace velmora::app
