// Toggle state changes.
#include "toggle.h"

namespace velmora {

void Toggle::SetIsOn(bool on) {
    if (isOn_ == on) return;
    // Stored before the listeners run, so one that reads isOn() sees the new state.
    isOn_ = on;
    onValueChanged.Invoke(isOn_);
}

bool Toggle::Press() {
    if (!IsInteractable()) return false;
    SetIsOn(!isOn_);
    return true;
}

}  // namespace velmora
