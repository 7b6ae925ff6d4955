// Screen rectangles of widgets, from their chain of parents.
#include "ui_rect.h"

#include "platform/core/game_object.h"

namespace velmora {
namespace {

struct Placed {
    PixelRect rect;
    Vec2 scale{1, 1};  // pixels on the canvas per pixel of this object's own sizes
};

Placed Place(const GameObject& object) {
    const Placed whole{{Vec2{0, 0}, kReferenceCanvasSize}, Vec2{1, 1}};
    if (object.GetComponent<Canvas>()) return whole;
    const Transform* parent = object.transform.parent();
    const Placed outer = parent ? Place(parent->gameObject()) : whole;
    const UiRect* r = object.GetComponent<UiRect>();
    if (!r) return outer;
    const Vec2 s = outer.scale * Vec2{object.transform.localScale.x, object.transform.localScale.y};
    const Vec2 pivotAt = outer.rect.min + r->anchor * outer.rect.size + r->offset * outer.scale;
    const Vec2 sized = r->size * s;
    return {{pivotAt - r->pivot * sized, sized}, s};
}

}  // namespace

PixelRect ScreenRect(const GameObject& object) {
    // A mirrored (negatively scaled) widget covers the same pixels as its mirror image.
    PixelRect r = Place(object).rect;
    for (int axis = 0; axis < 2; ++axis) {
        if (r.size[axis] < 0) {
            r.min[axis] += r.size[axis];
            r.size[axis] = -r.size[axis];
        }
    }
    return r;
}

}  // namespace velmora
