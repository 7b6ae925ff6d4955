// The layer table and masks built from names.
#include "platform/physics/layers.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/log.h"

namespace velmora {
namespace {

// Checks the layer table in both directions, then the masks built on it, where layer n is bit n of
// a 32-bit value. Unknown names give -1 and unnamed or out-of-range numbers give an empty name, so
// neither lookup needs a valid input.
TEST(PhysicsLayers, NamesAndNumbersMatchBothWays) {
    const struct {
        const char* name;
        int layer;
    } table[] = {{"Default", 0}, {"TransparentFX", 1}, {"Ignore Raycast", 2}, {"Water", 4},
                 {"UI", 5},      {"Pickups", 8},       {"Environment", 10},   {"Player", 11},
                 {"Weapon", 12}, {"Enemy", 13},        {"Ragdoll", 14},       {"Obstacles", 20}};
    for (const auto& row : table) {
        EXPECT_EQ(LayerMask::NameToLayer(row.name), row.layer) << row.name;
        EXPECT_EQ(LayerMask::LayerToName(row.layer), row.name) << row.layer;
    }
    EXPECT_EQ(LayerMask::NameToLayer("default"), -1);  // names are exact
    EXPECT_EQ(LayerMask::NameToLayer(""), -1);
    EXPECT_EQ(LayerMask::LayerToName(3), "");
    EXPECT_EQ(LayerMask::LayerToName(32), "");
    EXPECT_EQ(LayerMask::LayerToName(-1), "");
}

TEST(PhysicsLayers, TheEnemySightMaskIsBuiltFromItsLayerNames) {
    // Layers 0, 10, 11, 13 and 20: 1 + 1024 + 2048 + 8192 + 1048576 = 1059841.
    EXPECT_EQ(LayerMask::GetMask("Default", "Environment", "Player", "Enemy", "Obstacles"), 1059841u);
}

TEST(PhysicsLayers, AnUnknownNameAddsNothingAndIsLogged) {
    Debug::SetConsoleEnabled(false);
    Debug::LogCapture log;
    // The known name still counts: the result is bit 13 alone, 8192.
    EXPECT_EQ(LayerMask::GetMask("Enemy", "Zombies"), LayerMask::Bit(13));
    EXPECT_TRUE(log.Contains("'Zombies'"));
    Debug::SetConsoleEnabled(true);
}

TEST(PhysicsLayers, BitsCoverAllThirtyTwoLayersAndNothingElse) {
    EXPECT_EQ(LayerMask::Bit(0), 1u);
    EXPECT_EQ(LayerMask::Bit(31), 0x80000000u);
    // Shifting a 32-bit value by 32 or by a negative amount is undefined in C++, so these need a
    // range check rather than a bare shift.
    EXPECT_EQ(LayerMask::Bit(32), 0u);
    EXPECT_EQ(LayerMask::Bit(-1), 0u);
    EXPECT_TRUE(LayerMask::Contains(LayerMask::kEverything, 31));
    // Layer 2 is "Ignore Raycast", left out of the default mask; layer 3 has no name yet is still
    // in it.
    EXPECT_FALSE(LayerMask::Contains(LayerMask::kDefaultRaycastLayers, 2));
    EXPECT_TRUE(LayerMask::Contains(LayerMask::kDefaultRaycastLayers, 3));
}

}  // namespace
}  // namespace velmora
