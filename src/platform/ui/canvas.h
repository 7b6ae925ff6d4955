// Marks the root of a piece of UI: drawn over the world, in the order of `sortOrder`.
#pragma once

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace velmora {

// The reference canvas every UI size is given in. A screen of another shape gets a canvas as
// large as the reference along one axis and longer along the other, so that the UI fills the
// whole screen: widgets anchored to an edge stay at that edge.
inline constexpr Vec2 kReferenceCanvasSize{1280, 720};

// Canvas units per millimetre on a 6.4-inch screen of the reference canvas's shape: what a
// canvas assumes until the front end tells it the real screen's density.
inline constexpr float kPhoneUnitsPerMm = 9.03f;

// Room kept free at each edge of the screen (notches, rounded corners, system bars), in canvas units.
struct SafeArea {
    float left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const SafeArea&) const = default;
};

class Canvas final : public Component {
  public:
    int sortOrder = 0;  // higher draws later, on top
    // The screen this canvas covers, set by the front end for each frame it draws.
    Vec2 size = kReferenceCanvasSize;
    float unitsPerMm = kPhoneUnitsPerMm;
    SafeArea safeArea;
};

}  // namespace velmora
