// The simple chaser: it steers its agent at the object tagged "Player" every frame and never stops
// short of it.
#include "ai/ai_movement.h"

#include <gtest/gtest.h>

#include "ai_scene.h"

namespace velmora::testing {
namespace {

class AiMovementTest : public AiScene {
  protected:
    Ai_Movement* Chaser(Vec3 feet, float speed = 4) {
        Ai_Movement* mover = nullptr;
        engine.Instantiate([&](Engine& e) {
            GameObject* o = e.CreateObject("Chaser");
            o->transform.SetPosition(feet);
            auto* agent = o->AddComponent<NavMeshAgent>();
            agent->speed = speed;
            agent->acceleration = 40;
            mover = o->AddComponent<Ai_Movement>();
            return o;
        });
        return mover;
    }
};

TEST_F(AiMovementTest, ItFollowsThePlayerEveryFrameAndNeverStopsShortOfIt) {
    Ground();
    Bake();
    Player({10, 0, 10});
    Ai_Movement* mover = Chaser({-10, 0, -10});
    Frames(1);
    EXPECT_EQ(mover->Player.Get(), player);
    EXPECT_EQ(mover->nav.Get(), mover->GetComponent<NavMeshAgent>());

    // The destination follows the player frame by frame.
    for (int i = 0; i < 30; ++i) {
        PlacePlayer({10, 0, 10.0f + 0.1f * static_cast<float>(i)});
        Frames(1);
        EXPECT_LT(Across(mover->nav->destination(), PlayerFeet()), 0.05f) << i;
    }
    ASSERT_TRUE(RunUntil(15, [&] { return Across(mover->transform().position(), PlayerFeet()) < 0.3f; }));
    // Right under the player it still heads for the player's spot.
    RunFor(2);
    EXPECT_LT(Across(mover->transform().position(), PlayerFeet()), 0.3f);
    PlacePlayer({-15, 0, 5});
    RunFor(0.5f);
    EXPECT_LT(Across(mover->nav->destination(), PlayerFeet()), 0.05f);
    EXPECT_GT(glm::length(mover->nav->velocity()), 1.0f);
}

TEST_F(AiMovementTest, WithoutAPlayerItSaysSoAndStandsStill) {
    Debug::LogCapture log;
    Ground();
    Bake();
    Ai_Movement* mover = Chaser({0, 0, 0});
    RunFor(1);
    EXPECT_TRUE(log.Contains("found no object tagged \"Player\""));
    EXPECT_FALSE(mover->nav->hasPath());
    EXPECT_LT(Across(mover->transform().position(), {0, 0, 0}), 0.01f);
}

}  // namespace
}  // namespace velmora::testing
