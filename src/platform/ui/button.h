// A button: listeners called on a player's tap, or by game code invoking `onClick` itself.
#pragma once

#include "platform/core/event.h"
#include "selectable.h"

namespace velmora {

class Button final : public Selectable {
  public:
    Event<> onClick;

    // A player's tap: runs the listeners only when IsInteractable(). Returns whether they ran.
    bool Press();
};

}  // namespace velmora
