// Where the mini-map puts a point of the world: around the player, the view's heading up.
#include "app/ui/mini_map.h"

#include <gtest/gtest.h>

namespace velmora::app {
namespace {

TEST(MiniMapTest, APointLandsWhereItLiesFromTheViewAheadUp) {
    const PixelRect map{{20, 20}, {180, 180}};  // its middle at (110, 110), 90 pixels to the rim
    const float perMetre = 90 / MiniMap::kRangeMetres;
    struct Case {
        const char* what;
        Vec3 world;
        float yaw;
        Vec2 expected;
    };
    const Vec3 player{100, 0, -50};
    for (const Case& c : {
             Case{"ahead, facing +Z", player + Vec3{0, 0, 30}, 0, {110, 110 - 30 * perMetre}},
             Case{"to the right, facing +Z", player + Vec3{30, 0, 0}, 0, {110 + 30 * perMetre, 110}},
             Case{"ahead, facing +X", player + Vec3{30, 0, 0}, 90, {110, 110 - 30 * perMetre}},
             Case{"behind, facing +X", player + Vec3{-30, 0, 0}, 90, {110, 110 + 30 * perMetre}},
             Case{"to the right, facing +X", player + Vec3{0, 0, -30}, 90, {110 + 30 * perMetre, 110}},
             Case{"height does not count", player + Vec3{0, 25, 0}, 45, {110, 110}},
         }) {
        SCOPED_TRACE(c.what);
        const Vec2 at = MiniMap::ToMap(c.world, player, c.yaw, map);
        EXPECT_NEAR(at.x, c.expected.x, 1e-3f);
        EXPECT_NEAR(at.y, c.expected.y, 1e-3f);
    }
}

}  // namespace
}  // namespace velmora::app
