// The missions' looks: the game's own file gives every mission a look, and a broken file says
// what is wrong and keeps the day's light.
#include "app/world/looks.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "scenes/scene_builder.h"

namespace velmora {
namespace {

TEST(LooksTest, EveryMissionOfTheGameHasALookWithTheSunAboveTheHorizonAndTheLastOnesAreNight) {
    std::string error;
    const app::LookTable table = app::ParseLooks(scenes::LoadAsset("looks.json"), &error);
    EXPECT_EQ(error, "");
    for (int mission = 1; mission <= 20; ++mission) {
        SCOPED_TRACE(mission);
        ASSERT_TRUE(table.missions.count(mission));
        const app::MissionLook& look = table.For(mission);
        EXPECT_NEAR(glm::length(look.toSun), 1.0f, 1e-4f);
        EXPECT_GT(look.toSun.y, 0.05f);
    }
    EXPECT_EQ(table.For(1).night, 0);
    EXPECT_EQ(table.For(20).night, 1);
    EXPECT_LT(table.For(20).fogColor.x, table.For(1).fogColor.x);
    EXPECT_EQ(table.For(99).night, table.fallback.night);
}

TEST(LooksTest, ABrokenFileNamesWhatIsWrongAndKeepsTheRest) {
    const auto file = nlohmann::json::parse(R"({
        "looks": {"day": {"sun_elevation": 60, "clouds": "many", "fog_color": [1, 2]}},
        "missions": {"1": "day", "2": "dawn"}})");
    std::string error;
    const app::LookTable table = app::ParseLooks(file, &error);
    EXPECT_NE(error.find("clouds"), std::string::npos) << error;
    EXPECT_NE(error.find("fog_color"), std::string::npos) << error;
    EXPECT_NE(error.find("mission 2"), std::string::npos) << error;
    ASSERT_TRUE(table.missions.count(1));
    EXPECT_FALSE(table.missions.count(2));
    EXPECT_NEAR(table.For(1).toSun.y, std::sin(glm::radians(60.0f)), 1e-4f);
    EXPECT_EQ(table.For(1).clouds, app::MissionLook{}.clouds);
    EXPECT_EQ(table.For(1).fogColor, app::MissionLook{}.fogColor);
    EXPECT_FALSE(app::ParseLooks(nlohmann::json::array(), &error).missions.size());
    EXPECT_NE(error, "");
}

}  // namespace
}  // namespace velmora
