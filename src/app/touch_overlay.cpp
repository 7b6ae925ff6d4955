// Touch controls: their layout, look and what each finger does to the controls.
#include "app/touch_overlay.h"

#include <algorithm>
#include <cmath>

namespace velmora::app {
namespace {

constexpr float kStickTravel = 0.75f;  // of the stick's radius at which the axis reads 1

}  // namespace

TouchLayout TouchOverlay::LayoutFor(bool leftHanded) {
    TouchLayout l;
    // Clear of the heads-up display's own pieces: the mini-map (top left), the grenade count
    // (bottom left), the timer (top centre), the kill counter and pause button (top right) and
    // the health kit (right, above the fire button).
    l.stickZone = {{0, 220}, {560, 500}};
    l.stickHome = {200, 505};
    l.stickRadius = 100;
    l.lookArea = {{560, 110}, {620, 610}};  // up to the health kit's column
    l.buttons = {
        {"Fire", "FIRE", {1130, 590}, 78},   {"Aim", "AIM", {975, 640}, 46},      {"Reload", "RELOAD", {985, 515}, 44},
        {"Jump", "JUMP", {1200, 350}, 46},   {"Crouch", "CROUCH", {1080, 430}, 42},
        {"Grenade", "GRENADE", {860, 640}, 42}, {"Use", "USE", {868, 528}, 40}, {"Pause", "II", {640, 96}, 30},
    };
    if (leftHanded) {
        const float w = kReferenceCanvasSize.x;
        l.stickZone.min.x = w - l.stickZone.max().x;
        l.stickHome.x = w - l.stickHome.x;
        l.lookArea.min.x = w - l.lookArea.max().x;
        for (TouchButton& b : l.buttons) b.centre.x = w - b.centre.x;
    }
    return l;
}

void TouchOverlay::Release() {
    stickCentre_.reset();
    knob_ = {0, 0};
    feed_.ReleaseTouch();
}

void TouchOverlay::StickEvent(const PointerEvent& e) {
    switch (e.phase) {
    case PointerPhase::Down: {
        // The stick comes to the thumb, kept whole on the screen.
        const float r = layout_.stickRadius;
        stickCentre_ = glm::clamp(e.position, Vec2{r, r}, kReferenceCanvasSize - Vec2{r, r});
        stickPointer_ = e.pointer;
        knob_ = e.position - *stickCentre_;
        break;
    }
    case PointerPhase::Move:
        if (e.pointer != stickPointer_ || !stickCentre_) return;
        knob_ = e.position - *stickCentre_;
        break;
    case PointerPhase::Up:
    case PointerPhase::Cancel:
        stickCentre_.reset();
        knob_ = {0, 0};
        feed_.SetStick({0, 0});
        return;
    }
    const float length = glm::length(knob_);
    if (length > layout_.stickRadius) knob_ *= layout_.stickRadius / length;
    const Vec2 axis = knob_ / (layout_.stickRadius * kStickTravel);
    feed_.SetStick(glm::clamp(Vec2{axis.x, -axis.y}, Vec2{-1, -1}, Vec2{1, 1}));
}

void TouchOverlay::Paint(UiPainter& painter, const PlayerSettings& settings,
                         const std::function<bool(const std::string&)>& sceneHasButton) {
    const TouchLayout next = LayoutFor(settings.leftHanded);
    if (next.stickHome != layout_.stickHome) Release();
    layout_ = next;
    const float alpha = settings.controlOpacity;

    painter.AddRegion({layout_.lookArea, KeyOf("TouchLook"), "TouchLook", [this](const PointerEvent& e) {
                           if (e.phase == PointerPhase::Move) feed_.AddLook(Vec2{e.delta.x, -e.delta.y} * kTouchLookPerPixel);
                       }});
    painter.AddRegion({layout_.stickZone, KeyOf("TouchStick"), "TouchStick", [this](const PointerEvent& e) { StickEvent(e); }});

    const Vec2 centre = StickCentre();
    painter.Circle(centre, layout_.stickRadius, Color{0, 0, 0, 0.25f * alpha});
    painter.Ring(centre, layout_.stickRadius, 4, Color{1, 1, 1, 0.45f * alpha});
    painter.Circle(centre + knob_, layout_.stickRadius * 0.42f, Color{1, 1, 1, 0.5f * alpha});
    painter.Ring(centre + knob_, layout_.stickRadius * 0.42f, 3, WithAlpha(theme::kGold, 0.7f * alpha));

    for (const TouchButton& b : layout_.buttons) {
        // A control the scene shows as a button of its own (the heads-up display's pause button)
        // is left to the scene, so that the player does not see it twice.
        if (sceneHasButton && sceneHasButton(b.button)) continue;
        const uint64_t key = KeyOf("Touch" + b.button);
        const std::string button = b.button;
        // A button is held by the finger on it, whether or not the finger slides off.
        painter.AddRegion({{b.centre - Vec2{b.radius, b.radius}, Vec2{b.radius, b.radius} * 2.0f}, key, "Touch" + b.button,
                           [this, button](const PointerEvent& e) {
                               if (e.phase == PointerPhase::Down) feed_.Hold(button, TouchSource(e.pointer), true);
                               if (e.phase == PointerPhase::Up || e.phase == PointerPhase::Cancel)
                                   feed_.Hold(button, TouchSource(e.pointer), false);
                           }});
        const bool held = feed_.IsHeld(b.button);
        const Color ring = b.button == "Fire" ? theme::kGold : Color{1, 1, 1, 1};
        painter.Circle(b.centre, b.radius, held ? WithAlpha(theme::kGold, 0.55f * alpha) : Color{0, 0, 0, 0.45f * alpha});
        painter.Ring(b.centre, b.radius, b.button == "Fire" ? 5.0f : 3.0f, WithAlpha(ring, 0.75f * alpha));
        const int size = b.label.size() > 5 ? 13 : b.radius > 60 ? 24 : 16;
        painter.PlainText(b.label, {b.centre - Vec2{b.radius, b.radius}, Vec2{b.radius, b.radius} * 2.0f}, size,
                          Color{1, 1, 1, std::min(1.0f, alpha + 0.25f)}, TextAlignment::MiddleCenter, "Touch" + b.button,
                          true, false);
    }
}

}  // namespace velmora::app
