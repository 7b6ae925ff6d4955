// Touch controls: their layout on the real screen, their look and what each finger does to them.
#include "app/ui/touch_overlay.h"

#include <algorithm>
#include <cmath>

namespace velmora::app {
namespace {

// The heads-up display keeps the top of the screen (timer, counters, mini-map, pause and the
// health kit): the stick's zone starts below it.
constexpr float kTopBandMm = 22;
constexpr float kStickZoneShare = 0.45f;  // of the safe area's width
constexpr float kLabelMm = 3.2f;          // cap height of a label is about 0.7 of this

}  // namespace

const TouchButton* TouchLayout::Find(std::string_view control) const {
    for (const TouchButton& b : buttons)
        if (b.control == control) return &b;
    return nullptr;
}

const std::vector<TouchControlSpec>& TouchOverlay::Specs() {
    // Right-handed: the stick under the left thumb, FIRE under the right one with the actions
    // in an arc around it, at least 4 mm apart edge to edge.
    static const std::vector<TouchControlSpec> specs = {
        {"Stick", "", "", {0, 1}, {26, -25}, 26},
        {"Fire", "Fire", "FIRE", {1, 1}, {-22, -22}, 17},
        {"Aim", "Aim", "AIM", {1, 1}, {-45, -11}, 11},
        {"Reload", "Reload", "RELOAD", {1, 1}, {-41, -31}, 11},
        {"Crouch", "Crouch", "CROUCH", {1, 1}, {-29, -42}, 11},
        {"Jump", "Jump", "JUMP", {1, 1}, {-10, -42}, 11},
        {"Grenade", "Grenade", "GRENADE", {1, 1}, {-61, -18}, 12},
        {"Use", "Use", "USE", {1, 1}, {-49, -48}, 10},
        {"Pause", "Pause", "II", {1, 0}, {-8, 8}, 11},
        {"Fire2", "Fire", "FIRE", {0, 1}, {52, -16}, 14},
    };
    return specs;
}

TouchLayout TouchOverlay::LayoutFor(const CanvasView& view, const PlayerSettings& settings) {
    TouchLayout l;
    l.unitsPerMm = view.unitsPerMm;
    const float mm = view.unitsPerMm;
    const PixelRect safe = view.Safe();
    const bool left = settings.leftHanded;
    for (const TouchControlSpec& spec : Specs()) {
        if (spec.control == "Fire2" && !settings.secondFire) continue;
        Vec2 anchor = spec.anchor, offset = spec.offsetMm;
        if (left && spec.control != "Pause") {
            anchor.x = 1 - anchor.x;
            offset.x = -offset.x;
        }
        PlayerSettings::ControlTweak tweak;
        if (auto it = settings.controlTweaks.find(spec.control); it != settings.controlTweaks.end())
            tweak = it->second;
        const float radius = std::max(spec.diameterMm * tweak.scale, kMinControlMm) * 0.5f * mm;
        Vec2 centre = safe.min + anchor * safe.size + (offset + tweak.moveMm) * mm;
        // Kept whole inside the safe area, however it was moved.
        centre = glm::clamp(centre, safe.min + Vec2{radius, radius},
                            glm::max(safe.max() - Vec2{radius, radius}, safe.min + Vec2{radius, radius}));
        if (spec.control == "Stick") {
            l.stickHome = centre;
            l.stickRadius = radius;
            l.stickOpacity = tweak.opacity;
            continue;
        }
        l.buttons.push_back({spec.control, spec.button, spec.label, centre, radius, tweak.opacity});
    }
    const float zoneWidth = safe.size.x * kStickZoneShare;
    const float top = safe.min.y + std::min(kTopBandMm * mm, safe.size.y * 0.4f);
    l.stickZone = {{left ? safe.max().x - zoneWidth : safe.min.x, top}, {zoneWidth, safe.max().y - top}};
    l.lookArea = view.Whole();
    return l;
}

Vec2 TouchOverlay::StickAxes(Vec2 offset, float radius) {
    const float length = glm::length(offset);
    if (radius <= 0 || length <= kStickDeadZone * radius) return {0, 0};
    const float amount = std::min(1.0f, (length / radius - kStickDeadZone) / (kStickTravel - kStickDeadZone));
    const Vec2 direction = offset / length;
    return Vec2{direction.x, -direction.y} * amount;
}

bool TouchOverlay::StickSprints(Vec2 offset, float radius) {
    // Out past the rim, and more forward than sideways.
    return glm::length(offset) >= radius && -offset.y > std::fabs(offset.x);
}

void TouchOverlay::Release() {
    stickCentre_.reset();
    lookPointers_.clear();
    knob_ = {0, 0};
    feed_.ReleaseTouch();
}

void TouchOverlay::LookEvent(const PointerEvent& e) {
    if (e.phase == PointerPhase::Move)
        feed_.AddLook(Vec2{e.delta.x, -e.delta.y} / layout_.unitsPerMm * kTouchLookPerMm);
}

void TouchOverlay::StickEvent(const PointerEvent& e) {
    // The stick belongs to the finger that took it: another finger landing in its zone looks.
    if (stickCentre_ && e.pointer != stickPointer_) {
        if (e.phase == PointerPhase::Down) lookPointers_.insert(e.pointer);
        if (!lookPointers_.count(e.pointer)) return;
        LookEvent(e);
        if (e.phase == PointerPhase::Up || e.phase == PointerPhase::Cancel) lookPointers_.erase(e.pointer);
        return;
    }
    if (!stickCentre_ && e.phase != PointerPhase::Down) {
        if (lookPointers_.count(e.pointer)) {
            LookEvent(e);
            if (e.phase == PointerPhase::Up || e.phase == PointerPhase::Cancel)
                lookPointers_.erase(e.pointer);
        }
        return;
    }
    switch (e.phase) {
        case PointerPhase::Down: {
            // The stick comes to the thumb, kept whole inside its zone.
            const float r = layout_.stickRadius;
            const PixelRect& zone = layout_.stickZone;
            stickCentre_ = glm::clamp(e.position, zone.min + Vec2{r, r},
                                      glm::max(zone.max() - Vec2{r, r}, zone.min + Vec2{r, r}));
            stickPointer_ = e.pointer;
            knob_ = e.position - *stickCentre_;
            break;
        }
        case PointerPhase::Move:
            knob_ = e.position - *stickCentre_;
            break;
        case PointerPhase::Up:
        case PointerPhase::Cancel:
            stickCentre_.reset();
            knob_ = {0, 0};
            feed_.SetStick({0, 0});
            feed_.Hold("Sprint", TouchSource(e.pointer), false);
            return;
    }
    feed_.SetStick(StickAxes(knob_, layout_.stickRadius));
    feed_.Hold("Sprint", TouchSource(e.pointer), StickSprints(knob_, layout_.stickRadius));
}

int TouchOverlay::LabelSize(UiPainter& painter, const std::string& label, int size, float width) {
    const auto key = std::make_tuple(label, size, width);
    if (auto it = labelSizes_.find(key); it != labelSizes_.end()) return it->second;
    if (labelSizes_.size() > 256) labelSizes_.clear();  // a layout being edited leaves many behind
    const int start = size;
    while (size > 8 && painter.TextWidth(label, size, true) > width) --size;
    labelSizes_.emplace(std::make_tuple(label, start, width), size);
    return size;
}

void TouchOverlay::Paint(UiPainter& painter, const PlayerSettings& settings, bool zoomed,
                         const std::function<bool(const std::string&)>& sceneHasButton) {
    const TouchLayout next = LayoutFor(painter.view(), settings);
    if (next.stickHome != layout_.stickHome || leftHanded_ != settings.leftHanded) Release();
    leftHanded_ = settings.leftHanded;
    layout_ = next;
    const float mm = layout_.unitsPerMm;
    const float alpha = settings.controlOpacity;

    HitRegion look{layout_.lookArea, KeyOf("TouchLook"), "TouchLook",
                   [this](const PointerEvent& e) { LookEvent(e); }};
    look.yieldsToControls = true;
    painter.AddRegion(std::move(look));
    HitRegion stick{layout_.stickZone, KeyOf("TouchStick"), "TouchStick",
                    [this](const PointerEvent& e) { StickEvent(e); }};
    stick.yieldsToControls = true;
    painter.AddRegion(std::move(stick));

    const Vec2 centre = StickCentre();
    const float r = layout_.stickRadius;
    const float stickAlpha = alpha * layout_.stickOpacity;
    Vec2 knob = knob_;
    if (glm::length(knob) > r) knob *= r / glm::length(knob);
    painter.Circle(centre, r, Color{0, 0, 0, 0.25f * stickAlpha});
    painter.Ring(centre, r, std::max(2.0f, 0.4f * mm), Color{1, 1, 1, 0.45f * stickAlpha});
    painter.Circle(centre + knob, r * 0.42f, Color{1, 1, 1, 0.5f * stickAlpha});
    painter.Ring(centre + knob, r * 0.42f, std::max(2.0f, 0.3f * mm),
                 WithAlpha(theme::kGold, (StickSprints(knob_, r) ? 1.0f : 0.7f) * stickAlpha));

    for (const TouchButton& b : layout_.buttons) {
        // A control the scene shows as a button of its own (the heads-up display's pause button)
        // is left to the scene, so that the player does not see it twice.
        if (sceneHasButton && sceneHasButton(b.button)) continue;
        const std::string region = "Touch" + b.control;
        const std::string button = b.button;
        const bool fire = button == "Fire";
        const PixelRect box{b.centre - Vec2{b.radius, b.radius}, Vec2{b.radius, b.radius} * 2.0f};
        // A button is held by the finger on it, whether or not the finger slides off; a finger
        // on FIRE turns the view as it slides, so that one thumb shoots and aims.
        painter.AddRegion({box, KeyOf(region), region, [this, button, fire](const PointerEvent& e) {
                               if (e.phase == PointerPhase::Down)
                                   feed_.Hold(button, TouchSource(e.pointer), true);
                               if (fire) LookEvent(e);
                               if (e.phase == PointerPhase::Up || e.phase == PointerPhase::Cancel)
                                   feed_.Hold(button, TouchSource(e.pointer), false);
                           }});
        const float a = alpha * b.opacity;
        // AIM shows whether the view is zoomed in, whichever way aiming was started.
        const bool lit = feed_.IsHeld(b.button) || (button == "Aim" && zoomed);
        const Color ring = fire || (button == "Aim" && zoomed) ? theme::kGold : Color{1, 1, 1, 1};
        painter.Circle(b.centre, b.radius,
                       lit ? WithAlpha(theme::kGold, 0.6f * a) : Color{0, 0, 0, 0.45f * a});
        painter.Ring(b.centre, b.radius, std::max(2.0f, (fire ? 0.6f : 0.35f) * mm),
                     WithAlpha(ring, 0.8f * a));
        // The label as large as reads well, and never wider than the button.
        int size = static_cast<int>(kLabelMm * mm * (b.radius * 2 > 15 * mm ? 1.3f : 1.0f));
        size = LabelSize(painter, b.label, size, b.radius * 1.8f);
        const Color ink = lit ? theme::kInk : Color{1, 1, 1, std::min(1.0f, a + 0.35f)};
        painter.PlainText(b.label, box, size, ink, TextAlignment::MiddleCenter, region, true, false, !lit);
    }
}

}  // namespace velmora::app
