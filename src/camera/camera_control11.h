// One input binding of the follow camera: what it changes, by how much, and which pointer axis
// or key drives it.
#pragma once

#include <string>

#include "platform/core/input.h"

namespace velmora {

enum class TargetEnum { Height = 0, Distance = 1, PanX = 2, PanY = 3, Pivot = 4 };

// The pointer axes: "Mouse ScrollWheel", "Mouse X" and "Mouse Y".
enum class MouseCodeEnum { None = 0, ScrollWheel = 1, X = 2, Y = 3 };

class CameraControl11 {
  public:
    TargetEnum target = TargetEnum::Distance;
    float stepSize = 1;  // amount per second for a key; scale of the axis
    MouseCodeEnum mouseCode = MouseCodeEnum::None;
    // The key, by the name the touch-controls layer reports it under ("LeftArrow", "RightArrow");
    // empty for none.
    std::string keyCode;

    CameraControl11() = default;
    CameraControl11(TargetEnum target, std::string keyCode, float stepSize);
    CameraControl11(TargetEnum target, MouseCodeEnum mouseCode, float stepSize);
    CameraControl11(TargetEnum target, std::string keyCode, MouseCodeEnum mouseCode, float stepSize);

    TargetEnum Target() const { return target; }
    void SetTarget(TargetEnum value) { target = value; }
    float StepSize() const { return stepSize; }
    void SetStepSize(float value) { stepSize = value; }
    MouseCodeEnum MouseCode() const { return mouseCode; }
    void SetMouseCode(MouseCodeEnum value) { mouseCode = value; }
    const std::string& KeyCode() const { return keyCode; }
    void SetKeyCode(std::string value) { keyCode = std::move(value); }

    // The binding's key is held.
    bool IsPressed(const Input& input) const;
    // This frame's change: the axis x stepSize x 100 x frameSeconds when that is not 0 (the scroll
    // wheel counts negative, so scrolling forward shrinks); otherwise stepSize x frameSeconds
    // while the key is held; otherwise 0.
    float Value(const Input& input, float frameSeconds) const;
};

}  // namespace velmora
