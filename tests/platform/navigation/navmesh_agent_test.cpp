// Navigation agents walking the yard: paths round walls, off-mesh placement, stopping, speed, time.
#include "platform/navigation/navmesh_agent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "nav_fixture.h"

namespace velmora {
namespace {

using testing::NavFixture;

// Walks agents through the fixture's yard in simulated frames and checks where they end up,
// measuring distances on the ground plane so that small height differences do not count. A test
// places an agent, sets a destination and then advances game time with Run or RunUntil. An agent
// drops its path on arrival, so hasPath() turning false is the signal that a walk is over. The
// mesh is shared by the fixture's tests, while each test has its own engine and navigation system.
float Across(Vec3 a, Vec3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

class NavAgentTest : public NavFixture {};

TEST_F(NavAgentTest, WalksRoundTheWallToItsDestination) {
    NavMeshAgent* agent = Agent("npc", {-5, 0, 0});
    ASSERT_TRUE(agent->isOnNavMesh());
    const Vec3 goal{5, 0, 0};
    ASSERT_TRUE(agent->SetDestination(goal));
    // At once, as the enemies' movement step reads it right after setting a destination.
    EXPECT_TRUE(agent->hasPath());
    EXPECT_FALSE(agent->pathPending());
    EXPECT_EQ(agent->pathStatus(), NavMeshPathStatus::Complete);
    EXPECT_NEAR(agent->destination().x, 5, 0.05f);
    // Passing the wall's end at z = 8 takes at least 9.4 m on each side, the square root of 25 +
    // 64, so about 18.9 m in all.
    EXPECT_GT(agent->remainingDistance(), 18.0f);  // round the wall, not the 10 m straight line

    float travelled = 0;
    Vec3 last = agent->transform().position();
    float lastRemaining = agent->remainingDistance();
    bool remainingShrank = true;
    const bool arrived = RunUntil(20, [&] {
        const Vec3 now = agent->transform().position();
        travelled += Across(now, last);
        last = now;
        // Never through the wall: it keeps most of its radius clear of it.
        const float dx = std::max(std::fabs(now.x) - 0.25f, 0.0f),
                    dz = std::max(std::fabs(now.z) - 8.0f, 0.0f);
        // The two offsets measure the distance to the wall's box, which is 0.25 m to either side
        // of x = 0 and 8 m to either side of z = 0. At (0, 9), just past the end, they are 0 and
        // 1, giving 1 m.
        EXPECT_GT(std::hypot(dx, dz), 0.25f) << now.x << "," << now.z;
        if (agent->hasPath()) {
            // Allows 5 cm of growth between frames, so small steering corrections pass while a
            // real detour fails. The flag stays false once it has failed.
            remainingShrank = remainingShrank && agent->remainingDistance() <= lastRemaining + 0.05f;
            lastRemaining = agent->remainingDistance();
        }
        return !agent->hasPath();
    });
    ASSERT_TRUE(arrived);
    EXPECT_TRUE(remainingShrank);
    EXPECT_LT(Across(agent->transform().position(), goal), 0.1f);
    EXPECT_NEAR(agent->transform().position().y, 0, 0.1f);
    EXPECT_GT(travelled, 18.0f);
    EXPECT_LT(agent->remainingDistance(), 0.1f);
    // It comes to rest there.
    Run(1);
    EXPECT_LT(glm::length(agent->velocity()), 0.05f);
    EXPECT_LT(Across(agent->transform().position(), goal), 0.15f);
}

struct OffMeshCase {
    const char* name;
    Vec3 position;
};

class NavAgentOffMeshTest : public NavFixture, public ::testing::WithParamInterface<OffMeshCase> {};

TEST_P(NavAgentOffMeshTest, IsNotOnTheMeshAndNeverMoves) {
    // Starts capturing before the agent exists, so a warning given during its creation is counted
    // as well.
    Debug::LogCapture log;
    NavMeshAgent* agent = Agent("npc", GetParam().position);
    EXPECT_FALSE(agent->isOnNavMesh());
    EXPECT_FALSE(agent->SetDestination({5, 0, 5}));
    EXPECT_FALSE(agent->hasPath());
    Run(2);
    EXPECT_FALSE(agent->isOnNavMesh());
    // Compared exactly: an agent that is off the mesh must not have its object nudged at all.
    EXPECT_EQ(agent->transform().position(), GetParam().position);
    EXPECT_EQ(agent->velocity(), Vec3(0, 0, 0));
    // Exactly one after two seconds, about 120 frames, so the warning is not repeated each time
    // placement fails.
    EXPECT_EQ(
        log.Count("NavMeshAgent on 'npc' is not close enough to the navigation mesh; it stays where it is"),
        1);
    // The agent is registered with the system although it has no place on the mesh; the two counts
    // differ for that reason.
    EXPECT_EQ(nav->AgentCount(), 1);
    EXPECT_EQ(nav->AgentsOnMesh(), 0);
}

// The ground ends at x = 15, so the last case stands 0.6 m beyond it. The others are out of reach
// sideways, within the wall, 5 m up and 3 m down.
INSTANTIATE_TEST_SUITE_P(NavAgentOffMesh, NavAgentOffMeshTest,
                         ::testing::Values(OffMeshCase{"OutsideTheYard", {0, 0, 40}},
                                           OffMeshCase{"InsideTheWall", {0, 0, 0}},
                                           OffMeshCase{"HighAboveTheGround", {-5, 5, 0}},
                                           OffMeshCase{"BelowTheGround", {-5, -3, 0}},
                                           OffMeshCase{"ASecondPastTheEdge", {15.6f, 0, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NavAgentTest, AnAgentNearTheMeshIsPlacedOnIt) {
    NavMeshHit edge;  // where the mesh stops beside the wall
    // The mesh stops some way short of the wall's face, so the test asks where instead of assuming
    // a margin.
    ASSERT_TRUE(testing::YardMesh()->SamplePosition({-0.3f, 0, 0}, 1.5f, edge));
    // 0.3 m past that edge, towards the wall, and a little above the ground.
    NavMeshAgent* agent = Agent("npc", {edge.position.x + 0.3f, 0.2f, 0});
    ASSERT_TRUE(agent->isOnNavMesh());
    EXPECT_NEAR(agent->transform().position().x, edge.position.x, 0.05f);
    EXPECT_NEAR(agent->transform().position().y, 0, 0.1f);
}

TEST_F(NavAgentTest, AnOffMeshAgentMovedNearTheMeshJoinsIt) {
    NavMeshAgent* agent = Agent("npc", {0, 0, 40});
    ASSERT_FALSE(agent->isOnNavMesh());
    agent->transform().SetLocalPosition({3, 0, 3});
    // One frame is enough: an agent that is off the mesh is tried again as the engine steps,
    // without being switched off and on.
    engine.Frame(1.0f / 60);
    EXPECT_TRUE(agent->isOnNavMesh());
    EXPECT_TRUE(agent->SetDestination({3, 0, 6}));
}

TEST_F(NavAgentTest, StoppingKeepsThePathAndResumingWalksOn) {
    NavMeshAgent* agent = Agent("npc", {-10, 0, 10});
    // At 60 m/s² the default 3.5 m/s is gained or lost in about 0.06 s, so speeding up and braking
    // hardly affect the distances below.
    agent->acceleration = 60;
    ASSERT_TRUE(agent->SetDestination({10, 0, 4}));
    Run(1);
    const float before = agent->transform().position().x;
    EXPECT_GT(before, -8);
    agent->isStopped = true;
    // Leaves time to brake before the resting place is noted; otherwise the last bit of sliding
    // would count as movement.
    Run(0.5f);
    const Vec3 stoppedAt = agent->transform().position();
    Run(1);
    EXPECT_LT(Across(agent->transform().position(), stoppedAt), 0.01f);
    EXPECT_LT(glm::length(agent->velocity()), 0.01f);
    EXPECT_TRUE(agent->hasPath());
    agent->Resume();
    ASSERT_TRUE(RunUntil(10, [&] { return !agent->hasPath(); }));
    EXPECT_LT(Across(agent->transform().position(), {10, 0, 4}), 0.1f);
}

TEST_F(NavAgentTest, SpeedAndAccelerationBoundTheMovement) {
    NavMeshAgent* agent = Agent("npc", {-10, 0, 12});
    agent->speed = 2;
    agent->acceleration = 4;
    ASSERT_TRUE(agent->SetDestination({10, 0, 12}));
    engine.Frame(0.1f);
    // One 0.1 s frame at 4 m/s² allows at most 0.4 m/s; the small extra covers rounding.
    EXPECT_LE(glm::length(agent->velocity()), 4 * 0.1f + 1e-3f);  // one frame of acceleration
    float fastest = 0;
    // 180 frames are three seconds, while reaching 2 m/s at 4 m/s² takes half a second, so the top
    // speed is reached with time to spare.
    for (int i = 0; i < 180; ++i) {
        engine.Frame(1.0f / 60);
        fastest = std::max(fastest, glm::length(agent->velocity()));
    }
    // Checks both sides: the agent gets up to its speed and does not go beyond it.
    EXPECT_NEAR(fastest, 2.0f, 0.05f);
    agent->speed = 0;  // what the enemies do when they stand to shoot
    Run(1);
    EXPECT_LT(glm::length(agent->velocity()), 0.01f);
}

TEST_F(NavAgentTest, NothingMovesWhileGameTimeStandsStill) {
    NavMeshAgent* agent = Agent("npc", {-10, 0, 10});
    ASSERT_TRUE(agent->SetDestination({10, 0, 10}));
    Run(0.5f);
    const Vec3 at = agent->transform().position();
    // Frames keep running, but no game time passes in them, so the position must stay exactly the
    // same.
    engine.time.timeScale = 0;
    Run(1);
    EXPECT_EQ(agent->transform().position(), at);
    engine.time.timeScale = 1;
    Run(0.2f);
    EXPECT_GT(agent->transform().position().x, at.x + 0.1f);
}

TEST_F(NavAgentTest, SwitchingTheAgentOffTakesItOffTheMeshAndOnAgainForgetsItsPath) {
    NavMeshAgent* agent = Agent("npc", {-10, 0, 10});
    ASSERT_TRUE(agent->SetDestination({10, 0, 10}));
    Run(0.5f);
    agent->SetEnabled(false);
    EXPECT_FALSE(agent->isOnNavMesh());
    EXPECT_FALSE(agent->hasPath());
    EXPECT_EQ(nav->AgentCount(), 0);
    const Vec3 at = agent->transform().position();
    Run(1);
    EXPECT_EQ(agent->transform().position(), at);
    agent->SetEnabled(true);
    EXPECT_TRUE(agent->isOnNavMesh());
    EXPECT_FALSE(agent->hasPath());
    EXPECT_EQ(nav->AgentCount(), 1);
    Run(0.5f);
    // The agent is back on the mesh but stays put, which shows that the old destination was really
    // forgotten and not just hidden.
    EXPECT_LT(Across(agent->transform().position(), at), 0.01f);
    // Deactivating the whole object takes the agent out of the system just as disabling the
    // component did.
    agent->gameObject().SetActive(false);
    EXPECT_EQ(nav->AgentCount(), 0);
}

TEST_F(NavAgentTest, TheObjectTurnsTowardsWhereItWalksUnlessTold) {
    NavMeshAgent* turning = Agent("turning", {-10, 0, 10});
    NavMeshAgent* fixed = Agent("fixed", {-10, 0, 12});
    fixed->updateRotation = false;
    ASSERT_TRUE(turning->SetDestination({-10, 0, 0}));  // due -Z: yaw 180
    ASSERT_TRUE(fixed->SetDestination({-10, 0, 14}));
    Run(0.1f);
    // 120 degrees a second at most.
    const float early = Angle(turning->transform().forward(), kForward);
    // After 0.1 s the turn may be at most 12 degrees, with 3 more as tolerance, but it must have
    // begun.
    EXPECT_GT(early, 1.0f);
    EXPECT_LT(early, 120 * 0.1f + 3);
    // Two more seconds allow 240 degrees of turning, more than the 180 needed.
    Run(2);
    EXPECT_LT(Angle(turning->transform().forward(), -kForward), 5.0f);
    EXPECT_EQ(fixed->transform().rotation(), Quat(1, 0, 0, 0));
}

TEST_F(NavAgentTest, MovingTheObjectByHandPlacesTheAgentThereAndItWalksOn) {
    NavMeshAgent* agent = Agent("npc", {-10, 0, 10});
    ASSERT_TRUE(agent->SetDestination({10, 0, 4}));
    Run(0.5f);
    // Sets the object's position directly, without telling the agent. The destination is not set
    // again, so the walk must continue from the new place.
    agent->transform().SetPosition({5, 0, 12});
    ASSERT_TRUE(RunUntil(5, [&] { return !agent->hasPath(); }));
    EXPECT_LT(Across(agent->transform().position(), {10, 0, 4}), 0.1f);

    // A warp to a point away from the mesh is refused and leaves the agent on it, while the
    // successful one below also drops the path.
    EXPECT_FALSE(agent->Warp({0, 0, 40}));
    EXPECT_TRUE(agent->isOnNavMesh());
    ASSERT_TRUE(agent->Warp({-5, 0, -12}));
    EXPECT_LT(Across(agent->transform().position(), {-5, 0, -12}), 0.01f);
    EXPECT_FALSE(agent->hasPath());
}

TEST_F(NavAgentTest, AStoppingDistanceEndsThePathShortOfTheDestination) {
    NavMeshAgent* agent = Agent("npc", {-10, 0, 10});
    agent->stoppingDistance = 2.5f;
    agent->acceleration = 60;
    ASSERT_TRUE(agent->SetDestination({0, 0, 10}));
    ASSERT_TRUE(RunUntil(10, [&] { return !agent->hasPath(); }));
    Run(1);
    const float left = Across(agent->transform().position(), {0, 0, 10});
    // Braking from 3.5 m/s at 60 m/s² takes about 0.1 m, so an agent that lets go at 2.5 m rests a
    // little closer, well above 2 m.
    EXPECT_GT(left, 2.0f);
    EXPECT_LT(left, 2.6f);
}

TEST_F(NavAgentTest, AnUnreachableDestinationLeadsToTheNearestReachablePoint) {
    NavMeshAgent* agent = Agent("npc", {5, 0, 5});
    ASSERT_TRUE(agent->SetDestination({10, 6, 10}));  // the pillar's top
    // Setting the destination still succeeds; only the status tells a partial path from a complete
    // one. The last check differs: with no mesh near the target, the call itself fails.
    EXPECT_EQ(agent->pathStatus(), NavMeshPathStatus::Partial);
    ASSERT_TRUE(RunUntil(10, [&] { return !agent->hasPath(); }));
    EXPECT_LT(agent->transform().position().y, 0.2f);
    // The pillar reaches 1.5 m from its centre on each side, so within 3 m means standing close to
    // its foot.
    EXPECT_LT(Across(agent->transform().position(), {10, 0, 10}), 3.0f);
    EXPECT_FALSE(agent->SetDestination({60, 0, 60}));  // nowhere near the mesh
}

TEST_F(NavAgentTest, ManyAgentsAllGetOnTheMeshAndKeepTheirPaths) {
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < 100; ++i) {
        // Fills a 10 by 10 grid with 1.2 m spacing: the last digit of i picks the column and the
        // tens digit the row. Number 37 stands at x = -3.6, z = -8.4.
        agents.push_back(Agent("npc" + std::to_string(i), {-12.0f + static_cast<float>(i % 10) * 1.2f, 0,
                                                           -12.0f + static_cast<float>(i / 10) * 1.2f}));
        if (i == 10) {
            // Set while only 11 agents exist, so the path has to survive the later additions as
            // well as the wider agent.
            ASSERT_TRUE(agents[0]->SetDestination({12, 0, 12}));
        }
        // Wider agents need a wider crowd; the crowd is remade without losing anyone's path.
        if (i == 70) agents[i]->radius = 1.5f;
    }
    EXPECT_EQ(nav->AgentsOnMesh(), 100);
    EXPECT_TRUE(agents[0]->hasPath());
    const Vec3 start = agents[0]->transform().position();
    Run(0.2f);
    EXPECT_EQ(nav->AgentsOnMesh(), 100);
    EXPECT_TRUE(agents[0]->hasPath());
    // It works its way out of the crowd towards its destination.
    Run(3);
    EXPECT_GT(Across(agents[0]->transform().position(), start), 2.0f);
}

TEST_F(NavAgentTest, AgentsWaitingForAMeshAreOffItUntilItComes) {
    // Cleared before the agent is made, so it starts with a navigation system but no mesh to stand
    // on.
    nav->SetNavMesh(nullptr);
    NavMeshAgent* agent = Agent("npc", {-5, 0, 0});
    EXPECT_FALSE(agent->isOnNavMesh());
    Run(0.2f);
    nav->SetNavMesh(testing::YardMesh());
    // No frame has run since the mesh arrived, so setting it must have placed the waiting agent at
    // once.
    EXPECT_TRUE(agent->isOnNavMesh());
    EXPECT_TRUE(agent->SetDestination({-5, 0, 5}));
}

TEST(NavAgentWithoutSystem, SaysWhatToInstall) {
    Debug::SetConsoleEnabled(false);
    Debug::LogCapture log;
    {
        // Built without the fixture, which would install the system. The inner scope ends the
        // engine while the log is still being captured.
        Engine engine;
        auto* agent = engine.CreateObject("npc")->AddComponent<NavMeshAgent>();
        EXPECT_FALSE(agent->isOnNavMesh());
        EXPECT_FALSE(agent->SetDestination({1, 0, 1}));
        // Without a system the agent's calls still return plain answers, such as false and zero.
        EXPECT_EQ(agent->remainingDistance(), 0.0f);
    }
    EXPECT_TRUE(log.Contains("install NavigationSystem"));
    Debug::SetConsoleEnabled(true);
}

}  // namespace
}  // namespace velmora
