// What the renderer draws for a piece of the world: a solid of the object's box collider (or unit
// box scaled by the object) in a colour, and what kind of thing it is.
#pragma once

#include <string>

#include "platform/core/color.h"
#include "platform/core/component.h"

namespace velmora::scenes {

class Prop : public Component {
  public:
    std::string kind;  // "ground", "building", "wall", "car", "container", "crate", "marker", "zone"
    Color color = Color::White();
};

// "#RRGGBB" to a colour; white for anything else.
Color ParseHexColor(const std::string& text);

}  // namespace velmora::scenes
