// Base of the widgets a player operates (buttons, sliders, input fields, toggles).
#pragma once

#include "platform/core/component.h"

namespace velmora {

class Selectable : public Component {
  public:
    bool interactable = true;

    // True when a player's touch reaches it: interactable, enabled and active in the hierarchy.
    bool IsInteractable() const { return interactable && isActiveAndEnabled(); }
};

}  // namespace velmora
