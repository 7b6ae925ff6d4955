// The idle loops and movement: patrols back and forth, once, or to a single waypoint; the
// follower's stop, run and walk; footsteps, the model's yaw and "AnimState" while moving and
// standing; and the player walking through NPCs.
#include "ai/ai.h"

#include <gtest/gtest.h>

#include <ostream>

#include "ai_scene.h"

namespace velmora::testing {
namespace {

class AiIdleTest : public AiScene {
  protected:
    // Faction 1 with nobody to fight: only the idle behaviour is at work.
    AI* Walker(const std::string& name, Vec3 feet, const std::function<void(AI&)>& more = {}) {
        return Npc(name, feet, [&](AI& a) {
            a.factionNum = 1;
            a.walkSpeed = 3;
            a.runSpeed = 5;
            if (more) more(a);
        });
    }
    // Runs `seconds` and records the index of each new waypoint the NPC heads for.
    std::vector<int> Visits(AI& ai, WaypointGroup& route, float seconds) {
        std::vector<int> visits;
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            Frames(1);
            const int now = route.IndexOf(ai.curWayPoint.Get());
            if (now >= 0 && (visits.empty() || now != visits.back())) visits.push_back(now);
        }
        return visits;
    }
};

TEST_F(AiIdleTest, APatrolOfFourWaypointsGoesBackAndForth) {
    Ground();
    Bake();
    Player({0, 0, -25});
    WaypointGroup* route = Route({{-12, 0, 0}, {-4, 0, 0}, {4, 0, 0}, {12, 0, 0}});
    AI* ai = Walker("Patrol", {-12, 0, 2}, [&](AI& a) { a.waypointGroup = route; });
    const std::vector<int> visits = Visits(*ai, *route, 34);
    ASSERT_GE(visits.size(), 9u);
    EXPECT_EQ(std::vector<int>(visits.begin(), visits.begin() + 9),
              (std::vector<int>{0, 1, 2, 3, 2, 1, 0, 1, 2}));
}

TEST_F(AiIdleTest, PatrolOnceGuardsTheLastWaypoint) {
    Ground();
    Bake();
    Player({0, 0, -25});
    WaypointGroup* route = Route({{-12, 0, 0}, {-4, 0, 0}, {4, 0, 0}, {12, 0, 0}});
    AI* ai = Walker("Patrol", {-12, 0, 2}, [&](AI& a) {
        a.waypointGroup = route;
        a.patrolOnce = true;
    });
    const std::vector<int> visits = Visits(*ai, *route, 20);
    EXPECT_EQ(visits, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(ai->startPosition, (Vec3{12, 0, 0}));
    // Guarding: it stays there.
    for (int i = 0; i < 5; ++i) {
        RunFor(1);
        EXPECT_LT(Across(ai->transform().position(), {12, 0, 0}), 2.6f);
    }
    EXPECT_EQ(route->IndexOf(ai->curWayPoint.Get()), 3);
}

TEST_F(AiIdleTest, AOneWaypointGroupIsWalkedToAndGuarded) {
    Ground();
    Bake();
    Player({0, 0, -25});
    WaypointGroup* route = Route({{10, 0, 10}});
    AI* ai = Walker("Sentry", {-10, 0, -10}, [&](AI& a) { a.waypointGroup = route; });
    ASSERT_TRUE(RunUntil(15, [&] {
        return ai->speedAmt == 0 && Across(ai->transform().position(), {10, 0, 10}) < 2.5f;
    }));
    EXPECT_EQ(ai->startPosition, (Vec3{10, 0, 10}));
    RunFor(5);
    EXPECT_LT(Across(ai->transform().position(), {10, 0, 10}), 2.6f);
    EXPECT_FLOAT_EQ(ai->speedAmt, 0);
}

struct PickCase {
    const char* name;
    bool backwards;
    int current;
    int count;
    int next;
    bool backwardsAfter;
    friend void PrintTo(const PickCase& c, std::ostream* os) { *os << c.name; }
};

class AiPickNextWaypoint : public AiScene, public ::testing::WithParamInterface<PickCase> {};

TEST_P(AiPickNextWaypoint, TurnsAroundAtEitherEnd) {
    const PickCase& c = GetParam();
    std::vector<Vec3> points;
    for (int i = 0; i < c.count; ++i) points.push_back({static_cast<float>(i), 0, 0});
    WaypointGroup* route = Route(points);
    AI* ai = Npc("Npc", {0, 0, 0}, [&](AI& a) { a.waypointGroup = route; });
    ai->countBackwards = c.backwards;
    EXPECT_EQ(ai->PickNextWaypoint(nullptr, c.current), route->At(c.next));
    EXPECT_EQ(ai->countBackwards, c.backwardsAfter);
}

INSTANTIATE_TEST_SUITE_P(AiEnds, AiPickNextWaypoint,
                         ::testing::Values(PickCase{"UpTheList", false, 1, 4, 2, false},
                                           PickCase{"AtTheTop", false, 3, 4, 2, true},
                                           PickCase{"DownTheList", true, 2, 4, 1, true},
                                           PickCase{"AtTheBottom", true, 0, 4, 1, false},
                                           PickCase{"TwoWaypointsAtTheTop", false, 1, 2, 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AiIdleTest, AFollowerStopsNearRunsWhenFarAndWalksOnlyTwoSecondsAfterItLastRan) {
    Ground();
    Bake();
    Player({0, 0, 14});
    AI* ai = Walker("Buddy", {0, 0, 0}, [](AI& a) {
        a.followOnUse = true;
        a.standWatch = true;
    });
    RunFor(1.2f);
    ai->CommandNPC();
    ASSERT_TRUE(ai->followPlayer);

    // Every frame: a walk order only ever comes more than 2 s after the latest run.
    bool walkedTooSoon = false, ranWhenFar = false;
    auto watch = [&] {
        if (ai->speedAmt == ai->walkSpeed && ai->lastRunTime + 2 >= Now()) walkedTooSoon = true;
        if (ai->speedAmt == ai->runSpeed &&
            glm::distance(player->transform.position(), ai->transform().position()) > 5)
            ranWhenFar = true;
    };
    auto stopped = [&] { return ai->speedAmt == 0 && ai->agent->isStopped; };
    ASSERT_TRUE(RunUntil(1, [&] { return ai->speedAmt == ai->runSpeed; }));
    ASSERT_TRUE(RunUntil(6, [&] {
        watch();
        return stopped();
    }));
    EXPECT_TRUE(ranWhenFar);
    EXPECT_LE(glm::distance(player->transform.position(), ai->transform().position()), 2.5f + 0.2f);

    // It stays stopped beside a player who stands still.
    RunFor(3);
    EXPECT_TRUE(stopped());

    // A few metres away, long after its last run: it walks.
    const Vec3 at = ai->transform().position();
    PlacePlayer(at + Vec3{0, 0, 4});
    ASSERT_TRUE(RunUntil(1, [&] { return ai->speedAmt == ai->walkSpeed; }));

    // Far away again: it runs, and keeps running for 2 s once it has closed in.
    PlacePlayer(at + Vec3{0, 0, 16});
    ASSERT_TRUE(RunUntil(1, [&] { return ai->speedAmt == ai->runSpeed; }));
    walkedTooSoon = false;
    ASSERT_TRUE(RunUntil(8, [&] {
        watch();
        return stopped();
    }));
    EXPECT_FALSE(walkedTooSoon);
}

TEST_F(AiIdleTest, WalkingMakesAStepASecondAndTurnsTheModelStandingDoesNeither) {
    Ground();
    Bake();
    Animated();
    Player({0, 0, -25});
    AI* ai = Walker("Walker", {0, 0, -15}, [&](AI& a) {
        a.walkSpeed = 2;
        a.footSteps = {Clip("step a", 0.3f), Clip("step b", 0.3f)};
        a.movingYaw = 90;
        a.idleYaw = 0;
    });
    auto steps = [&] { return sound->PlayCount("step a") + sound->PlayCount("step b"); };
    auto modelYaw = [&] { return Mathf::DeltaAngle(0, ai->objectWithAnims->transform.localEulerAngles().y); };

    RunFor(0.5f);
    const int atStart = steps();
    RunFor(1);
    EXPECT_EQ(steps(), atStart);  // standing at its post
    EXPECT_EQ(AnimState(*ai), AnimStates::Idle);
    EXPECT_FLOAT_EQ(ai->stepInterval, -1);

    ai->GoToPosition({0, 0, 10}, false);  // a walk
    ASSERT_TRUE(RunUntil(1, [&] { return ai->stepInterval > 0; }));
    EXPECT_EQ(AnimState(*ai), AnimStates::Walk);
    Frames(15);  // a quarter of a second: the model turns at 180 degrees a second at most
    EXPECT_LE(modelYaw(), 45.5f);
    EXPECT_GT(modelYaw(), 30.0f);
    const int before = steps();
    RunFor(5);
    EXPECT_NEAR(steps() - before, 5, 1);
    EXPECT_NEAR(modelYaw(), 90, 0.01f);
    // The footsteps come from its own footstep source, fully placed in the world.
    ASSERT_FALSE(sound->plays().empty());
    EXPECT_FLOAT_EQ(sound->plays().back().params.spatialBlend, 1);
    EXPECT_NEAR(sound->plays().back().params.volume, ai->footStepVol, 1e-4f);

    ASSERT_TRUE(RunUntil(10, [&] { return ai->stepInterval < 0; }));
    EXPECT_LT(Across(ai->transform().position(), {0, 0, 10}), 2.6f);
    const int arrived = steps();
    RunFor(3);
    EXPECT_EQ(steps(), arrived);
    EXPECT_NEAR(modelYaw(), 0, 0.01f);
    EXPECT_EQ(AnimState(*ai), AnimStates::Idle);

    // A run shows as "AnimState" 2.
    ai->GoToPosition({0, 0, -10}, true);
    ASSERT_TRUE(RunUntil(1, [&] { return ai->stepInterval > 0; }));
    EXPECT_EQ(AnimState(*ai), AnimStates::Run);
    EXPECT_FLOAT_EQ(ai->agent->speed, ai->runSpeed);
}

TEST_F(AiIdleTest, AnNpcWhoseModelIsItsOwnObjectGetsNoYawRoutine) {
    Ground();
    Bake();
    Player({0, 0, -25});
    AI* ai = Walker("Plain", {0, 0, 0}, [](AI& a) {
        a.objectWithAnims = &a.gameObject();
        a.movingYaw = 90;
    });
    RunFor(1);
    // The watch and the footsteps only.
    EXPECT_EQ(engine.routines().CountOwnedBy(ai), 2);
    ai->GoToPosition({0, 0, 10}, false);
    RunFor(1);
    EXPECT_NEAR(Mathf::DeltaAngle(0, ai->transform().eulerAngles().y), 0, 1.0f);  // heading along +Z
}

TEST_F(AiIdleTest, ThePlayerWalksThroughNpcsOnceTheyHaveRunAnIdlePass) {
    Ground();
    Bake();
    Player({0, 0, -10});
    AI* ai = Walker("Npc", {0, 0, 0});
    Frames(2);
    EXPECT_FALSE(ai->collisionState);
    for (const Ref<Collider>& c : ai->colliders) EXPECT_FALSE(c->IsIgnoring(*rig.capsule));
    RunFor(0.5f);
    EXPECT_TRUE(ai->collisionState);
    ASSERT_EQ(ai->colliders.size(), 2u);
    for (const Ref<Collider>& c : ai->colliders) EXPECT_TRUE(c->IsIgnoring(*rig.capsule));
}

}  // namespace
}  // namespace velmora::testing
