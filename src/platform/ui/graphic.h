// Base of the widgets the renderer draws with a colour (texts, images): what a colour pulse animates.
#pragma once

#include "platform/core/color.h"
#include "platform/core/component.h"

namespace velmora {

class Graphic : public Component {
  public:
    Color color = Color::White();
};

}  // namespace velmora
