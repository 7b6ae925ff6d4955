// Screen rectangles of widgets, from their chain of parents.
#include "ui_rect.h"

#include <algorithm>

#include "platform/core/game_object.h"

namespace velmora {
UiPlacement PlaceIn(const GameObject& object, const UiPlacement& outer) {
    if (const Canvas* canvas = object.GetComponent<Canvas>()) return {{Vec2{0, 0}, canvas->size}, Vec2{1, 1}};
    const UiRect* r = object.GetComponent<UiRect>();
    if (!r) return outer;
    auto safeRectOf = [&object] {
        const Canvas* canvas = CanvasOf(object);
        const SafeArea safe = canvas ? canvas->safeArea : SafeArea{};
        const Vec2 screen = canvas ? canvas->size : kReferenceCanvasSize;
        return PixelRect{{safe.left, safe.top},
                         screen - Vec2{safe.left + safe.right, safe.top + safe.bottom}};
    };
    if (r->stretch)
        return r->insideSafeArea ? UiPlacement{outer.rect.Intersect(safeRectOf()), outer.scale} : outer;
    const Vec2 s = outer.scale * Vec2{object.transform.localScale().x, object.transform.localScale().y};
    if (r->millimetres) {
        const Canvas* canvas = CanvasOf(object);
        const float perMm = canvas ? canvas->unitsPerMm : kPhoneUnitsPerMm;
        const PixelRect safeRect = safeRectOf();
        const PixelRect area = outer.rect.Intersect(safeRect);
        const Vec2 sized =
            r->size * perMm * Vec2{object.transform.localScale().x, object.transform.localScale().y};
        const Vec2 pivotAt = area.min + r->anchor * area.size + r->offset * perMm;
        return {{pivotAt - r->pivot * sized, sized}, s};
    }
    const PixelRect area = r->insideSafeArea ? outer.rect.Intersect(safeRectOf()) : outer.rect;
    const Vec2 pivotAt = area.min + r->anchor * area.size + r->offset * outer.scale;
    const Vec2 sized = r->size * s;
    return {{pivotAt - r->pivot * sized, sized}, s};
}

UiPlacement PlacementOf(const GameObject& object) {
    if (const Canvas* canvas = object.GetComponent<Canvas>()) return {{Vec2{0, 0}, canvas->size}, Vec2{1, 1}};
    const Transform* parent = object.transform.parent();
    // Recurses up to the nearest Canvas or the root, then places each object on the way back down.
    return PlaceIn(object, parent ? PlacementOf(parent->gameObject()) : UiPlacement{});
}

PixelRect PixelRect::Intersect(const PixelRect& other) const {
    const Vec2 lo = glm::max(min, other.min), hi = glm::min(max(), other.max());
    // Rectangles that do not meet give a negative difference, which is raised to zero.
    return {lo, glm::max(hi - lo, Vec2{0, 0})};
}

const Canvas* CanvasOf(const GameObject& object) {
    for (const Transform* t = &object.transform; t; t = t->parent())
        if (const Canvas* c = t->gameObject().GetComponent<Canvas>()) return c;
    return nullptr;
}

PixelRect ScreenRect(const GameObject& object) {
    return ScreenRectOf(PlacementOf(object));
}

PixelRect ScreenRectOf(const UiPlacement& placement) {
    // A mirrored (negatively scaled) widget covers the same pixels as its mirror image.
    PixelRect r = placement.rect;
    for (int axis = 0; axis < 2; ++axis) {
        if (r.size[axis] < 0) {
            // Moves the corner while the size is still negative: min 100 and size -40 become 60
            // and 40.
            r.min[axis] += r.size[axis];
            r.size[axis] = -r.size[axis];
        }
    }
    return r;
}

}  // namespace velmora
