// A toggle (check box): on or off, with listeners told of every change.
#pragma once

#include "platform/core/event.h"
#include "selectable.h"

namespace velmora {

class Toggle final : public Selectable {
  public:
    Event<bool> onValueChanged;

    bool isOn() const { return isOn_; }
    // Calls the listeners when the state changed.
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on) { isOn_ = on; }
    // A player's tap flips it; ignored unless IsInteractable(). Returns whether it flipped.
    bool Press();

  private:
    bool isOn_ = true;
};

}  // namespace velmora
