// The people's animation data: the game's file parses, every clip names bones the skeleton has,
// each kind has all its moves, and a fall ends lying on the ground.
#include "app/world/skeleton.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/world/figures.h"
#include "scenes/scene_builder.h"

namespace velmora {
namespace {

TEST(SkeletonTest, TheGamesAnimationsParseAndEveryKindHasEachMoveOnBonesTheSkeletonHas) {
    std::string error;
    const app::AnimationSet set = app::AnimationSet::Parse(scenes::LoadAsset("animations.json"), &error);
    EXPECT_EQ(error, "");
    for (const char* bone :
         {"pelvis", "spine", "chest", "neck", "head", "upper_arm_l", "lower_arm_l", "hand_l", "upper_arm_r",
          "lower_arm_r", "hand_r", "thigh_l", "shin_l", "foot_l", "thigh_r", "shin_r", "foot_r"})
        EXPECT_GE(set.BoneIndex(bone), 0) << bone;
    for (const char* clip : {"zombie.idle", "zombie.walk", "zombie.run", "zombie.melee", "zombie.hit",
                             "zombie.death", "criminal.idle", "criminal.walk", "criminal.run",
                             "criminal.shoot", "criminal.hit", "criminal.death"})
        EXPECT_TRUE(set.Find(clip)) << clip;
    // Every key of every clip turns only bones of the skeleton, and a walk moves its legs.
    for (const auto& [name, clip] : set.clips()) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(clip.keys.empty());
        for (const app::ClipKey& key : clip.keys)
            for (const auto& [bone, angles] : key.angles) {
                EXPECT_GE(bone, 0);
                EXPECT_LT(bone, static_cast<int>(set.bones().size()));
            }
    }
    const app::Clip& walk = *set.Find("zombie.walk");
    const int thigh = set.BoneIndex("thigh_l");
    EXPECT_GT(std::fabs(set.Sample(walk, 0).angles[thigh].x - set.Sample(walk, 0.5f).angles[thigh].x), 20);
}

TEST(SkeletonTest, AClipNamingABoneTheSkeletonLacksIsReportedAndLeftOutAndALoopWrapsRound) {
    const auto file = nlohmann::json::parse(R"({
        "bones": [{"name": "pelvis", "joint": [0, 1, 0]}, {"name": "thigh", "parent": "pelvis", "joint": [0.1, 0, 0],
                   "part": [0, -0.2, 0], "size": [0.1, 0.4, 0.1]}, {"name": "tail", "parent": "wing"}],
        "clips": {"kick": {"keys": [{"t": 0, "pose": {"thigh": [0, 0, 0]}}, {"t": 0.5, "pose": {"thigh": [60, 0, 0]}}]},
                  "fly": {"keys": [{"t": 0, "pose": {"wing": [1, 2, 3]}}]}}})");
    std::string error;
    const app::AnimationSet set = app::AnimationSet::Parse(file, &error);
    EXPECT_NE(error.find("tail"), std::string::npos) << error;
    EXPECT_NE(error.find("names no bone wing"), std::string::npos) << error;
    EXPECT_FALSE(set.Find("fly"));
    ASSERT_TRUE(set.Find("kick"));
    const app::Clip& kick = *set.Find("kick");
    const int thigh = set.BoneIndex("thigh");
    EXPECT_FLOAT_EQ(set.Sample(kick, 0.25f).angles[thigh].x, 30);
    // From its last key at 0.5 back round to its first at 1.0.
    EXPECT_FLOAT_EQ(set.Sample(kick, 0.75f).angles[thigh].x, 30);
    EXPECT_FLOAT_EQ(set.Sample(kick, 1.25f).angles[thigh].x, 30);
}

TEST(SkeletonTest, EachKindStandsItsHeightAndItsDeathEndsLyingOnTheGround) {
    for (app::FigureKind kind :
         {app::FigureKind::Zombie, app::FigureKind::Criminal, app::FigureKind::Player}) {
        for (uint32_t seed : {0u, 7u, 12345u}) {
            SCOPED_TRACE(static_cast<int>(kind) * 100000 + static_cast<int>(seed));
            app::Figure f;
            f.kind = kind;
            f.seed = seed;
            f.height = 1.8f;
            float low = 0, high = 0;
            app::FigureExtent(f, &low, &high);
            EXPECT_NEAR(low, 0, 0.05f) << "standing, the feet are on the ground";
            EXPECT_GT(high, 1.7f);
            EXPECT_LT(high, 1.95f);
            f.pose = app::FigurePose::Dead;
            f.fall = 0.5f;
            app::FigureExtent(f, &low, &high);
            EXPECT_GT(high, 0.5f) << "half way down it is still falling";
            f.fall = 1;
            app::FigureExtent(f, &low, &high);
            EXPECT_GT(low, -0.05f) << "nothing sinks into the ground";
            EXPECT_LT(low, 0.05f) << "it lies on the ground, not above it";
            EXPECT_LT(high, 0.5f) << "it lies down";
        }
    }
}

}  // namespace
}  // namespace velmora
