// A slider: a value kept within its range, with listeners told of every change.
#pragma once

#include "platform/core/event.h"
#include "selectable.h"

namespace velmora {

class Slider final : public Selectable {
  public:
    Event<float> onValueChanged;
    bool wholeNumbers = false;  // values are rounded to integers

    float value() const { return value_; }
    float minValue() const { return minValue_; }
    float maxValue() const { return maxValue_; }
    // The value's place in the range, 0..1 (0 for an empty range).
    float normalizedValue() const;

    // Clamps (and rounds with wholeNumbers) and calls the listeners when the value changed.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    // A new range re-clamps the value (and tells the listeners when that moves it). A maximum
    // below the minimum is raised to it.
    void SetRange(float min, float max);

    // A player's drag to the point `normalized` (0..1) along the bar; ignored unless IsInteractable().
    bool Drag(float normalized);

  private:
    float Constrain(float v) const;

    float value_ = 0;
    float minValue_ = 0;
    float maxValue_ = 1;
};

}  // namespace velmora
