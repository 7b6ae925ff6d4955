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
    // Right-handed: the stick under the left thumb, FIRE under the right one with the actions in
    // an arc around it, kControlGapMm apart edge to edge; the health kit at the arc's top end, where
    // the thumb slides up from FIRE, and the grenade at its far end, each kFightGapMm clear of the
    // rest; pause small at the top, left of the timer, where no thumb rests. The weapon switch
    // sits by the reload, out of the way of the look.
    static const std::vector<TouchControlSpec> specs = {
        {"Stick", "", "", {0, 1}, {26, -25}, 26},
        {"Fire", "Fire", "FIRE", {1, 1}, {-22, -22}, 17},
        {"Aim", "Aim", "AIM", {1, 1}, {-40, -8}, 11},
        {"Reload", "Reload", "RELOAD", {1, 1}, {-44, -26}, 11},
        {"Crouch", "Crouch", "CROUCH", {1, 1}, {-42, -44}, 11},
        {"Jump", "Jump", "JUMP", {1, 1}, {-26, -43}, 11},
        {"HealthKit", "", "+", {1, 1}, {-6, -44}, 11, "HealthKit", true},
        {"Grenade", "Grenade", "GRENADE", {1, 1}, {-62, -14}, 12, "", true},
        {"Use", "Use", "USE", {1, 1}, {-60, -36}, 10},
        {"Switch", "NextWeapon", "SWAP", {1, 1}, {-62, -50}, 9},
        {"Pause", "Pause", "II", {0.5f, 0}, {-28, 5}, 9, "PauseButton", true},
        {"Fire2", "Fire", "FIRE", {0, 1}, {52, -16}, 14},
    };
    return specs;
}

namespace {

// The gap edge to edge that two controls must keep, canvas units.
float GapBetween(bool costlyA, bool costlyB, float mm) {
    return (costlyA || costlyB ? kFightGapMm : kControlGapMm) * mm;
}

struct Placed {
    std::string control;
    Vec2 centre, home;
    float radius;
    bool costly, tweaked;
};

// A tweaked control that lands too near another one goes back to its default place; in turn
// that may free or crowd another, so the pass repeats until nothing moves.
std::vector<std::string> MendOverlaps(std::vector<Placed>& placed, float mm) {
    std::vector<std::string> mended;
    for (size_t round = 0; round <= placed.size(); ++round) {
        bool moved = false;
        for (Placed& a : placed) {
            if (!a.tweaked) continue;
            for (const Placed& b : placed) {
                if (&a == &b) continue;
                const float gap = glm::distance(a.centre, b.centre) - a.radius - b.radius;
                if (gap >= GapBetween(a.costly, b.costly, mm) - 0.01f * mm) continue;
                a.centre = a.home;
                a.tweaked = false;
                mended.push_back(a.control);
                moved = true;
                break;
            }
        }
        if (!moved) break;
    }
    return mended;
}

}  // namespace

std::string TouchLayout::Crowding(std::string_view control) const {
    struct Circle {
        std::string_view name;
        Vec2 centre;
        float radius;
        bool costly;
    };
    std::vector<Circle> all{{"Stick", stickHome, stickRadius, false}};
    for (const TouchButton& b : buttons) all.push_back({b.control, b.centre, b.radius, b.costly});
    const Circle* me = nullptr;
    for (const Circle& c : all)
        if (c.name == control) me = &c;
    if (!me) return {};
    for (const Circle& c : all) {
        if (&c == me) continue;
        const float gap = glm::distance(me->centre, c.centre) - me->radius - c.radius;
        if (gap < GapBetween(me->costly, c.costly, unitsPerMm) - 0.01f * unitsPerMm)
            return std::string(c.name);
    }
    return {};
}

TouchLayout TouchOverlay::LayoutFor(const CanvasView& view, const PlayerSettings& settings) {
    TouchLayout l;
    l.unitsPerMm = view.unitsPerMm;
    const float mm = view.unitsPerMm;
    const PixelRect safe = view.Safe();
    const bool left = settings.leftHanded;
    std::vector<Placed> placed;
    std::vector<const TouchControlSpec*> specs;
    std::vector<float> opacities;
    for (const TouchControlSpec& spec : Specs()) {
        if (spec.control == "Fire2" && !settings.secondFire) continue;
        const bool mirrored = left && spec.control != "Pause";
        Vec2 anchor = spec.anchor, offset = spec.offsetMm;
        PlayerSettings::ControlTweak tweak;
        if (auto it = settings.controlTweaks.find(spec.control); it != settings.controlTweaks.end())
            tweak = it->second;
        // The player's moves are made for the hand they were made in, and mirror with the layout.
        Vec2 moved = offset + tweak.moveMm;
        if (mirrored) {
            anchor.x = 1 - anchor.x;
            offset.x = -offset.x;
            moved.x = -moved.x;
        }
        const float radius = std::max(spec.diameterMm * tweak.scale, kMinControlMm) * 0.5f * mm;
        // Kept whole inside the safe area, however it was moved.
        auto inside = [&](Vec2 c) {
            return glm::clamp(c, safe.min + Vec2{radius, radius},
                              glm::max(safe.max() - Vec2{radius, radius}, safe.min + Vec2{radius, radius}));
        };
        const Vec2 at = safe.min + anchor * safe.size;
        const Vec2 home = inside(at + offset * mm);
        placed.push_back({spec.control, inside(at + moved * mm), home, radius, spec.costly,
                          tweak.moveMm != Vec2{0, 0} || tweak.scale != 1});
        specs.push_back(&spec);
        opacities.push_back(tweak.opacity);
    }
    l.mended = MendOverlaps(placed, mm);
    for (size_t i = 0; i < placed.size(); ++i) {
        const TouchControlSpec& spec = *specs[i];
        const Placed& p = placed[i];
        if (spec.control == "Stick") {
            l.stickHome = p.centre;
            l.stickDefault = p.home;
            l.stickRadius = p.radius;
            l.stickOpacity = opacities[i];
            continue;
        }
        TouchButton b{spec.control, spec.button, spec.label, p.centre, p.radius, opacities[i]};
        b.sceneButton = spec.sceneButton;
        b.costly = spec.costly;
        b.home = p.home;
        l.buttons.push_back(std::move(b));
    }
    const float zoneWidth = safe.size.x * kStickZoneShare;
    const float margin = std::min(kStickEdgeMarginMm * mm, zoneWidth * 0.2f);
    const float top = safe.min.y + std::min(kTopBandMm * mm, safe.size.y * 0.4f);
    l.stickZone = {{left ? safe.max().x - zoneWidth : safe.min.x + margin, top},
                   {zoneWidth - margin, safe.max().y - top}};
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
    sprintLocked_ = false;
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
        case PointerPhase::Down:
            // The stick comes to the thumb: its centre is where the thumb lands, so that it reads
            // nothing until the thumb slides. A thumb landing again ends a sprint lock.
            stickCentre_ = e.position;
            stickPointer_ = e.pointer;
            knob_ = {0, 0};
            sprintLocked_ = false;
            break;
        case PointerPhase::Move:
            knob_ = e.position - *stickCentre_;
            break;
        case PointerPhase::Up:
        case PointerPhase::Cancel: {
            // Let go past the rim while sprinting: the sprint goes on, straight ahead, hands free.
            sprintLocked_ = e.phase == PointerPhase::Up && StickSprints(knob_, layout_.stickRadius);
            stickCentre_.reset();
            knob_ = {0, 0};
            feed_.SetStick(sprintLocked_ ? Vec2{0, 1} : Vec2{0, 0});
            feed_.Hold("Sprint", TouchSource(e.pointer), false);
            feed_.Hold("Sprint", kSprintLockSource, sprintLocked_);
            return;
        }
    }
    feed_.Hold("Sprint", kSprintLockSource, false);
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

void TouchOverlay::Paint(UiPainter& painter, const PlayerSettings& settings, const TouchState& state,
                         const std::function<bool(const std::string&)>& sceneHasButton) {
    const bool zoomed = state.zoomed;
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
    // Faded out while the mouse and keys play: nothing to see or press, and what a finger held
    // is let go; the look area stays for the mouse to take.
    if (alpha <= 0) {
        if (stickCentre_ || sprintLocked_) Release();
        return;
    }
    HitRegion stick{layout_.stickZone, KeyOf("TouchStick"), "TouchStick",
                    [this](const PointerEvent& e) { StickEvent(e); }};
    stick.yieldsToControls = true;
    painter.AddRegion(std::move(stick));

    const Vec2 centre = StickCentre();
    const float r = layout_.stickRadius;
    const float stickAlpha = alpha * layout_.stickOpacity;
    Vec2 knob = sprintLocked_ ? Vec2{0, -r} : knob_;
    if (glm::length(knob) > r) knob *= r / glm::length(knob);
    painter.Circle(centre, r, Color{0, 0, 0, 0.25f * stickAlpha});
    painter.Ring(centre, r, std::max(2.0f, 0.4f * mm), Color{1, 1, 1, 0.45f * stickAlpha});
    painter.Circle(centre + knob, r * 0.42f, Color{1, 1, 1, 0.5f * stickAlpha});
    painter.Ring(
        centre + knob, r * 0.42f, std::max(2.0f, 0.3f * mm),
        WithAlpha(theme::kGold, (sprintLocked_ || StickSprints(knob_, r) ? 1.0f : 0.7f) * stickAlpha));

    for (const TouchButton& b : layout_.buttons) {
        // A control the scene shows as a button of its own (the heads-up display's pause button
        // and health kit) is left to the scene, so that the player does not see it twice.
        if (!b.sceneButton.empty() && sceneHasButton && sceneHasButton(b.sceneButton)) continue;
        if (b.button.empty()) continue;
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
        // CROUCH stays lit while the player is down.
        const bool lit =
            feed_.IsHeld(b.button) || (button == "Aim" && zoomed) || (button == "Crouch" && state.crouched);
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
        // The grenades left, in a badge on the button's rim.
        if (button == "Grenade" && state.grenades >= 0) {
            const Vec2 badge = b.centre + Vec2{b.radius, -b.radius} * 0.72f;
            const float br = 2.4f * mm;
            painter.Circle(badge, br,
                           state.grenades > 0 ? WithAlpha(theme::kGold, std::max(a, 0.8f))
                                              : Color{0.4f, 0.4f, 0.42f, std::max(a, 0.8f)});
            painter.PlainText(std::to_string(state.grenades), {badge - Vec2{br, br}, Vec2{br, br} * 2.0f},
                              static_cast<int>(3.4f * mm), theme::kInk, TextAlignment::MiddleCenter,
                              "TouchGrenadeCount", true, false, false);
        }
    }
}

}  // namespace velmora::app
