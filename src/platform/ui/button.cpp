// Button taps.
#include "button.h"

namespace velmora {

bool Button::Press() {
    if (!IsInteractable()) return false;
    onClick.Invoke();
    return true;
}

}  // namespace velmora
