// Where a widget sits on the screen: an anchor in its parent's rectangle, an offset and a size.
#pragma once

#include "canvas.h"
#include "platform/core/component.h"
#include "platform/core/math.h"

namespace velmora {

class GameObject;

// A rectangle in pixels of the reference canvas; x grows right, y grows down from the top-left.
struct PixelRect {
    Vec2 min{0, 0};
    Vec2 size{0, 0};

    Vec2 max() const { return min + size; }
    Vec2 center() const { return min + size * 0.5f; }
    bool Contains(Vec2 point) const {
        return point.x >= min.x && point.y >= min.y && point.x <= min.x + size.x && point.y <= min.y + size.y;
    }
    // The part of this rectangle that also lies in `other` (empty size when they do not meet).
    PixelRect Intersect(const PixelRect& other) const;
    bool Overlaps(const PixelRect& other) const {
        return min.x < other.max().x && other.min.x < max().x && min.y < other.max().y &&
               other.min.y < max().y;
    }
    bool operator==(const PixelRect&) const = default;
};

// Anchor and pivot are fractions (0..1) of the parent's rectangle and of this one, from the
// top-left: the pivot point of this rectangle sits at the parent's anchor point plus `offset`.
// Scaling (transform.localScale() x and y) is about the pivot and carries to the children.
class UiRect final : public Component {
  public:
    Vec2 anchor{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 offset{0, 0};    // pixels (millimetres when `millimetres`)
    Vec2 size{100, 100};  // pixels (millimetres when `millimetres`)
    // Covers the whole of the parent's rectangle, whatever its shape (a page, a dialog's shade).
    bool stretch = false;
    // Anchored in (or, with `stretch`, covering) only what of the parent's rectangle lies inside
    // the canvas's safe area (a notch, rounded corners, a banner's strip): for the pieces of a
    // heads-up display along the screen's edges.
    bool insideSafeArea = false;
    // Offset and size are millimetres of the real screen, anchored inside the canvas's safe
    // area: a control a thumb must hit, the same size on every screen.
    bool millimetres = false;
};

// The rectangle `object` covers on the reference canvas, from its chain of UiRect parents up to
// the nearest Canvas (or the top of the hierarchy), which covers the whole canvas. Objects on the
// way without a UiRect take their parent's rectangle.
PixelRect ScreenRect(const GameObject& object);

// Where an object's rectangle sits, and how the sizes of its children scale.
struct UiPlacement {
    PixelRect rect{{0, 0}, kReferenceCanvasSize};  // the whole canvas, above every Canvas
    Vec2 scale{1, 1};                              // canvas pixels per pixel of the object's own sizes
};
// The placement of `object` and of the chain of parents it is worked out from.
UiPlacement PlacementOf(const GameObject& object);
// The placement of `object` in its parent's, `outer`: for a walk down the tree, which has the
// parent's placement at hand instead of working out the whole chain for each object.
UiPlacement PlaceIn(const GameObject& object, const UiPlacement& outer);
// What ScreenRect gives for that placement: a mirrored rectangle turned the right way out.
PixelRect ScreenRectOf(const UiPlacement& placement);

// The canvas `object` is drawn on (the nearest Canvas up its chain), or null.
const Canvas* CanvasOf(const GameObject& object);

}  // namespace velmora
