// Marks the root of a piece of UI: drawn over the world, in the order of `sortOrder`.
#pragma once

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace velmora {

// The reference canvas every UI size is given in; the renderer scales it to the window.
inline constexpr Vec2 kReferenceCanvasSize{1280, 720};

class Canvas final : public Component {
public:
    int sortOrder = 0;  // higher draws later, on top
};

}  // namespace velmora
