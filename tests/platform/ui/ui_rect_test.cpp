// Tests of screen rectangles: anchors, pivots, offsets and scale through a chain of parents.
#include "platform/ui/ui_rect.h"

#include <gtest/gtest.h>

#include <ostream>

#include "platform/core/engine.h"

namespace velmora {

// Builds small widget trees and compares the rectangle ScreenRect works out for each with numbers
// done by hand. Every level places its pivot at the parent's corner plus anchor times parent size
// plus offset, then spreads its scaled size around that point. The origin is the top left corner
// and y grows downwards. The printer puts both corners of a mismatch in the failure message as
// position and size.
void PrintTo(const PixelRect& r, std::ostream* os) {
    *os << "min (" << r.min.x << ", " << r.min.y << ") size (" << r.size.x << ", " << r.size.y << ")";
}

namespace {

class UiRectTest : public testing::Test {
  protected:
    // Creates an object with a UiRect under parent; the engine owns it, and the scale stays at its
    // default unless the test sets it.
    GameObject* Widget(const char* name, GameObject* parent, Vec2 anchor, Vec2 pivot, Vec2 offset,
                       Vec2 size) {
        GameObject* o = engine.CreateObject(name, parent);
        auto* r = o->AddComponent<UiRect>();
        r->anchor = anchor;
        r->pivot = pivot;
        r->offset = offset;
        r->size = size;
        return o;
    }
    Engine engine;
    // This initializer uses engine, so it must stay declared after it: members are initialized in
    // declaration order.
    GameObject* canvas = [this] {
        GameObject* c = engine.CreateObject("Canvas");
        c->AddComponent<Canvas>();
        return c;
    }();
};

TEST_F(UiRectTest, CanvasCoversTheReferenceCanvas) {
    EXPECT_EQ(ScreenRect(*canvas), (PixelRect{{0, 0}, {1280, 720}}));
}

TEST_F(UiRectTest, AnchorPivotAndOffsetPlaceTheRectangle) {
    struct Case {
        const char* name;
        Vec2 anchor, pivot, offset, size;
        PixelRect expected;
    };
    // Without scale, min is anchor * parent size + offset - pivot * size. Centred: 0.5 * 1280 -
    // 0.5 * 200 = 540 and 360 - 50 = 310. Bottom right: 1280 - 10 - 100 = 1170 and 720 - 10 - 40 =
    // 670.
    const Case cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {{540, 310}, {200, 100}}},
        {"top-left corner", {0, 0}, {0, 0}, {10, 20}, {50, 50}, {{10, 20}, {50, 50}}},
        {"bottom-right corner", {1, 1}, {1, 1}, {-10, -10}, {100, 40}, {{1170, 670}, {100, 40}}},
        {"top centre hanging down", {0.5f, 0}, {0.5f, 0}, {0, 30}, {400, 60}, {{440, 30}, {400, 60}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ScreenRect(*Widget(c.name, canvas, c.anchor, c.pivot, c.offset, c.size)), c.expected);
    }
}

TEST_F(UiRectTest, ChildrenArePlacedInTheirParentsRectangle) {
    GameObject* panel = Widget("panel", canvas, {0, 0}, {0, 0}, {100, 100}, {400, 200});
    // The panel ends at (500, 300), so the button starts at 500 - 5 - 80 = 415 and 300 - 5 - 30 =
    // 265.
    GameObject* button = Widget("ok", panel, {1, 1}, {1, 1}, {-5, -5}, {80, 30});
    EXPECT_EQ(ScreenRect(*button), (PixelRect{{415, 265}, {80, 30}}));
    // An object without a rectangle between them takes its parent's.
    GameObject* group = engine.CreateObject("group", panel);
    GameObject* label = Widget("label", group, {0, 0}, {0, 0}, {0, 0}, {10, 10});
    EXPECT_EQ(ScreenRect(*group), ScreenRect(*panel));
    EXPECT_EQ(ScreenRect(*label), (PixelRect{{100, 100}, {10, 10}}));
}

// The stretching loading bar: scale grows it from its left edge when its pivot is there.
TEST_F(UiRectTest, ScaleIsAboutThePivotAndCarriesToChildren) {
    // The pivot lies at x = 640 - 300 = 340 and has no width to its left, so scaling to 450 keeps
    // that edge at 340.
    GameObject* bar = Widget("bar", canvas, {0.5f, 0.5f}, {0, 0.5f}, {-300, 0}, {600, 20});
    bar->transform.SetLocalScale({0.75f, 1, 1});
    EXPECT_EQ(ScreenRect(*bar), (PixelRect{{340, 350}, {450, 20}}));

    GameObject* panel = Widget("panel", canvas, {0, 0}, {0, 0}, {0, 0}, {400, 400});
    panel->transform.SetLocalScale({0.5f, 0.5f, 1});
    // The parent's scale halves the child's offset as well as its size: (100, 40) becomes (50,
    // 20).
    GameObject* child = Widget("child", panel, {0, 0}, {0, 0}, {100, 40}, {100, 100});
    EXPECT_EQ(ScreenRect(*child), (PixelRect{{50, 20}, {50, 50}}));
}

TEST_F(UiRectTest, MirroredWidgetKeepsAPositiveSize) {
    GameObject* icon = Widget("icon", canvas, {0, 0}, {0.5f, 0.5f}, {100, 100}, {40, 20});
    // Mirroring about the centre at x = 100 swaps the sides, 80 and 120; the result must still
    // start at the smaller one with width 40.
    icon->transform.SetLocalScale({-1, 1, 1});
    EXPECT_EQ(ScreenRect(*icon), (PixelRect{{80, 90}, {40, 20}}));
}

TEST_F(UiRectTest, WithoutACanvasTheTopOfTheHierarchyIsTheWholeCanvas) {
    GameObject* loose = engine.CreateObject("loose");
    // The parent has neither a Canvas nor a UiRect, so the anchor works on 1280 x 720: 1280 - 100
    // = 1180.
    GameObject* w = Widget("w", loose, {1, 0}, {1, 0}, {0, 0}, {100, 50});
    EXPECT_EQ(ScreenRect(*w), (PixelRect{{1180, 0}, {100, 50}}));
}

}  // namespace
}  // namespace velmora
