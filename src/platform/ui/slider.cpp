// Slider values and ranges.
#include "slider.h"

#include <cmath>

#include "platform/core/math.h"

namespace velmora {

float Slider::Constrain(float v) const {
    // NaN has to go first: it fails every comparison, so SetValue would see a change on each call.
    if (std::isnan(v)) v = minValue_;
    if (wholeNumbers) v = std::round(v);
    // Clamping comes after rounding, so the range wins: with a maximum of 2.5, 2.6 rounds to 3 and
    // ends as 2.5.
    return Mathf::Clamp(v, minValue_, maxValue_);
}

float Slider::normalizedValue() const {
    const float span = maxValue_ - minValue_;
    return span > 0 ? (value_ - minValue_) / span : 0.0f;
}

void Slider::SetValue(float v) {
    const float constrained = Constrain(v);
    if (constrained == value_) return;
    value_ = constrained;
    onValueChanged.Invoke(value_);
}

void Slider::SetValueWithoutNotify(float v) {
    value_ = Constrain(v);
}

void Slider::SetRange(float min, float max) {
    if (std::isnan(min) || std::isnan(max)) return;
    minValue_ = min;
    maxValue_ = max < min ? min : max;
    // Runs once both bounds are stored, so a listener called from here reads the new range.
    SetValue(value_);
}

bool Slider::Drag(float normalized) {
    if (!IsInteractable()) return false;
    SetValue(Mathf::LerpUnclamped(minValue_, maxValue_, Mathf::Clamp01(normalized)));
    return true;
}

}  // namespace velmora
