// The NPC spawner, waypoint groups and the move trigger.
#include "shooter/npc_spawner.h"

#include <gtest/gtest.h>

#include "shooter/move_trigger.h"
#include "shooter/waypoint_group.h"
#include "shooter_scene.h"

namespace velmora::testing {
namespace {

// Covers three ways the level directs NPCs: a spawner that makes them over time and hands them
// their orders, a group of waypoints that forms a route, and a zone that sends them off when the
// player enters. The test brains record each move and turn they are told to make instead of
// walking, so the tests read the orders from those lists. Settings made after an object is created
// but before the next frame are in place when it starts work.
class SpawnerTest : public ShooterScene {
  protected:
    // Builds a spawner whose prefab makes a numbered NPC at the origin and counts it in made. The
    // NPC only ends up at the given position if the spawner puts it there.
    NpcSpawner* Spawner(Vec3 at, int maxActive, int total, float delay) {
        NpcSpawner* s = nullptr;
        engine.Instantiate([&](Engine& e) {
            GameObject* o = e.CreateObject("Spawner");
            o->transform.SetLocalPosition(at);
            s = o->AddComponent<NpcSpawner>();
            s->maxActive = maxActive;
            s->totalToSpawn = total;
            s->spawnDelay = delay;
            s->npcPrefab = [this](Engine&) {
                ++made;
                TestNpc n = Npc("Spawned " + std::to_string(made), {0, 0, 0});
                return n.object;
            };
            return o;
        });
        return s;
    }
    int made = 0;
};

TEST_F(SpawnerTest, ItKeepsAtMostItsActiveNumberAliveAndStopsAtItsTotal) {
    Manager();
    GameObject* rally = engine.CreateObject("Rally");
    rally->transform.SetLocalPosition({10, 0, 10});
    GameObject* route = engine.CreateObject("Route");
    auto* group = route->AddComponent<WaypointGroup>();
    NpcSpawner* s = Spawner({5, 0, 0}, 2, 3, 1);
    // The first NPC comes in the very first frame, so its orders must be set before any frame
    // runs.
    s->rallyPoint = rally;
    s->waypointGroup = group;
    s->huntPlayer = true;
    Frames(1);
    ASSERT_EQ(s->spawnedCount, 1);
    // Just over the 1 s delay, so the second NPC is out.
    Frames(61);
    EXPECT_EQ(s->spawnedCount, 2);
    Frames(120);
    EXPECT_EQ(s->spawnedCount, 2);  // two alive: it waits
    EXPECT_EQ(registry->Count(), 2);

    // The cast holds because the prefab makes its NPCs through Npc(), which gives them a
    // TestBrain.
    auto* first = static_cast<TestBrain*>(s->spawnedNpcs[0].Get());
    EXPECT_TRUE(first->spawned);
    EXPECT_EQ(first->NPCSpawnerComponent, s);
    EXPECT_EQ(first->waypointGroup, group);
    EXPECT_TRUE(first->huntPlayer);
    EXPECT_EQ(first->spawnRuns, 1);
    ASSERT_EQ(first->moves.size(), 1u);
    EXPECT_EQ(first->moves[0].first, Vec3(10, 0, 10));
    EXPECT_TRUE(first->moves[0].second);
    // The move order was only recorded, so the NPC still stands where the spawner put it.
    EXPECT_EQ(first->transform().position(), Vec3(5, 0, 0));

    // A death frees one of the two active places, and the third NPC follows within half a second.
    first->gameObject().GetComponent<NpcDamage>()->ApplyDamage(1000, DamageSource{});
    Frames(30);
    EXPECT_EQ(s->spawnedCount, 3);
    Frames(300);
    EXPECT_EQ(s->spawnedCount, 3);  // the total is reached
    EXPECT_EQ(made, 3);
}

TEST_F(SpawnerTest, WithoutAPrefabItSaysSoAndStops) {
    Debug::LogCapture log;
    NpcSpawner* s = Spawner({0, 0, 0}, 2, 0, 0.1f);
    s->npcPrefab = nullptr;
    // Half a second has room for several tries at a delay of 0.1 s, so a single message shows that
    // the spawner gave up after the first.
    Frames(30);
    EXPECT_EQ(s->spawnedCount, 0);
    EXPECT_EQ(log.Count("NPC spawner 'Spawner' has no prefab to make NPCs from"), 1);
}

TEST(WaypointGroupTest, ChildrenBecomeTheRouteInOrderAndEmptyEntriesStayEmpty) {
    Engine engine;
    GameObject* route = nullptr;
    WaypointGroup* group = nullptr;
    engine.Instantiate([&](Engine& e) {
        route = e.CreateObject("Route");
        // The children exist before the component is added, and their order of creation is the
        // order of the route.
        for (const char* name : {"W1", "W2", "W3"}) e.CreateObject(name, route);
        group = route->AddComponent<WaypointGroup>();
        return route;
    });
    ASSERT_EQ(group->Count(), 3);
    EXPECT_EQ(group->At(1)->name, "W2");
    EXPECT_EQ(group->IndexOf(group->At(2)), 2);
    EXPECT_EQ(group->At(3), nullptr);
    EXPECT_EQ(group->At(-1), nullptr);
    engine.Destroy(group->At(0));
    // The destroyed waypoint is gone after this frame, but its slot remains, so the other
    // waypoints keep their indices.
    engine.Frame(kFrame);
    EXPECT_EQ(group->Count(), 3);  // the place stays, empty
    EXPECT_EQ(group->At(0), nullptr);
    // Slot 0 is empty by now, yet a null must not be found there.
    EXPECT_EQ(group->IndexOf(nullptr), -1);
}

// The zones here react to the player's body alone. Each test places one, gives it its NPCs and a
// goal or a point to look at, and then checks which brains were given orders.
class MoveTriggerTest : public ShooterScene {
  protected:
    // The box is 1 m deep along z, so a zone at z = 4 reaches from 3.5 to 4.5. As a trigger it
    // reports the body without stopping it.
    MoveTrigger* Zone(Vec3 at) {
        MoveTrigger* t = nullptr;
        engine.Instantiate([&](Engine& e) {
            GameObject* o = e.CreateObject("Zone");
            o->transform.SetLocalPosition(at);
            auto* box = o->AddComponent<BoxCollider>();
            box->SetSize({4, 4, 1});
            box->SetTrigger(true);
            box->SetStatic(true);
            t = o->AddComponent<MoveTrigger>();
            return o;
        });
        return t;
    }
};

TEST_F(MoveTriggerTest, ThePlayerWalkingInSendsTheNpcsAndTheFollowersToTheGoalOnce) {
    Ground();
    // The followers are not on the zone's own list and are reached through the registry, which
    // needs the manager.
    Manager();
    Rig();
    TestNpc listed = Npc("Listed", {10, 0, 0}, 1);
    TestNpc follower = Npc("Follower", {-10, 0, 0}, 1);
    follower.brain->followPlayer = true;
    // Same faction, but neither listed nor a follower, so it must get no order.
    TestNpc other = Npc("Other", {-10, 0, 5}, 1);
    GameObject* goal = engine.CreateObject("Goal");
    goal->transform.SetLocalPosition({20, 0, 20});
    MoveTrigger* zone = Zone({0, 1, 4});
    zone->npcsToMove = {listed.brain};
    zone->goal = goal;
    zone->runToGoal = false;
    zone->moveFollowers = true;
    Frames(5);
    EXPECT_TRUE(listed.brain->moves.empty());
    engine.input.SetAxis("Vertical", 1);
    Frames(90);  // through the zone and out
    engine.input.SetAxis("Vertical", -1);
    Frames(90);  // and back through it
    // The second crossing adds nothing: a zone goes off once.
    ASSERT_EQ(listed.brain->moves.size(), 1u);
    EXPECT_EQ(listed.brain->moves[0].first, Vec3(20, 0, 20));
    // runToGoal was false, so the order is to walk.
    EXPECT_FALSE(listed.brain->moves[0].second);
    EXPECT_EQ(follower.brain->moves.size(), 1u);
    EXPECT_TRUE(other.brain->moves.empty());
}

TEST_F(MoveTriggerTest, WithoutAGoalTheNpcsTurnTowardsThePoint) {
    Ground();
    Rig();
    TestNpc listed = Npc("Listed", {10, 0, 0}, 1);
    GameObject* point = engine.CreateObject("Point");
    point->transform.SetLocalPosition({3, 0, 3});
    // The zone lies over the player's starting place, so it goes off without any walking.
    MoveTrigger* zone = Zone({0, 1, 0});
    zone->npcsToMove = {listed.brain};
    zone->lookAt = point;
    Frames(3);
    ASSERT_EQ(listed.brain->turns.size(), 1u);
    EXPECT_EQ(listed.brain->turns[0], Vec3(3, 0, 3));
    EXPECT_TRUE(listed.brain->moves.empty());
}

TEST_F(MoveTriggerTest, AnNpcWalkingInDoesNotSetItOff) {
    Ground();
    TestNpc listed = Npc("Listed", {10, 0, 0}, 1);
    GameObject* goal = engine.CreateObject("Goal");
    // The zone lies over the listed NPC and there is no player in the scene. The goal is set so
    // that a zone going off would show up as a move.
    MoveTrigger* zone = Zone({10, 1, 0});
    zone->npcsToMove = {listed.brain};
    zone->goal = goal;
    Frames(5);
    EXPECT_FALSE(zone->triggered);
    EXPECT_TRUE(listed.brain->moves.empty());
}

}  // namespace
}  // namespace velmora::testing
