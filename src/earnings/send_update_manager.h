// Hands the current play time and cash to the main menu's upload, which then quits the game.
#pragma once

#include "platform/core/component.h"

namespace velmora::Apis {

class sendupdateManager : public Component {
  public:
    void UpdateCashAndTime();
};

}  // namespace velmora::Apis
