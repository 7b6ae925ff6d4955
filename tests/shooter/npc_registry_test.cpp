// The NPC registry: registration, the kill report exactly once, the nearest-enemy search and
// orders for the player's followers.
#include "shooter/npc_registry.h"

#include <gtest/gtest.h>

#include "shooter_scene.h"

namespace velmora::testing {
namespace {

// Checks the list of living NPCs that the rest of the shooter relies on: who is on it, who leaves
// it as a kill, whom a caller should attack and who takes the player's orders. NPCs add themselves
// in their first frame, so the tests run one before they use the list. The search writes its
// result into the caller's brain, as a target, an eye height and, for an NPC, a brain and an aim
// point, and the tests read it from there.
class NpcRegistryTest : public ShooterScene {};

TEST_F(NpcRegistryTest, NpcsRegisterWithTheManagerWhenTheyStart) {
    Manager();
    TestNpc a = Npc("A", {0, 0, 5});
    TestNpc b = Npc("B", {2, 0, 5});
    EXPECT_TRUE(registry->Npcs.empty());  // not before their first frame
    Frames(1);
    ASSERT_EQ(registry->Npcs.size(), 2u);
    EXPECT_EQ(registry->Npcs[0], a.brain);
    EXPECT_EQ(registry->Npcs[1], b.brain);
    // Registering also gives the brain its way back to the registry and to the manager's object.
    EXPECT_EQ(a.brain->NPCRegistryComponent, registry);
    EXPECT_EQ(a.brain->NPCMgrObj.Get(), &registry->gameObject());
    registry->Register(*a.brain);  // twice changes nothing
    EXPECT_EQ(registry->Count(), 2);
}

TEST_F(NpcRegistryTest, AnNpcWithoutTheManagerObjectStaysUnregisteredAndSaysWhy) {
    // The capture has to exist before the frame in which the NPC looks for the manager and logs.
    Debug::LogCapture log;
    TestNpc a = Npc("A", {0, 0, 5});
    Frames(1);
    EXPECT_FALSE(a.brain->NPCRegistryComponent);
    EXPECT_TRUE(log.Contains("\"NPC Manager\""));
}

TEST_F(NpcRegistryTest, EachRegisteredEnemyIsReportedExactlyOnceEvenWhenTwoDieInOneFrame) {
    auto kills = CountKills();
    TestNpc a = Npc("A", {0, 0, 5});
    TestNpc b = Npc("B", {2, 0, 5});
    TestNpc c = Npc("C", {4, 0, 5});
    Frames(1);
    // Two deaths in the same frame, then more blows on the dead and a repeated unregister.
    a.damage->ApplyDamage(150, DamageSource{});
    b.damage->ApplyDamage(150, DamageSource{});
    // A is already dead and gone from the list, so this blow must not report a second kill.
    a.damage->ApplyDamage(150, DamageSource{});
    // False means there was nothing left to remove: B's death has already taken it off the list.
    EXPECT_FALSE(registry->UnregisterNPC(*b.brain, false));
    Frames(1);
    EXPECT_EQ(kills->kills, 2);
    EXPECT_EQ(kills->order, (std::vector<std::string>{"A", "B"}));
    ASSERT_EQ(registry->Npcs.size(), 1u);
    EXPECT_EQ(registry->Npcs[0], c.brain);
}

TEST_F(NpcRegistryTest, AnNpcRemovedFromTheSceneLeavesTheListWithoutAKill) {
    auto kills = CountKills();
    TestNpc a = Npc("A", {0, 0, 5});
    Npc("B", {2, 0, 5});
    Frames(1);
    // Destroying the object is not a death, so the list shrinks while the kill count stays at 0.
    engine.Destroy(a.object);
    Frames(1);
    EXPECT_EQ(registry->Count(), 1);
    EXPECT_EQ(registry->Npcs.size(), 1u);
    EXPECT_EQ(kills->kills, 0);
}

// The nearest-enemy search, from the caller's faction and the player's stance.
struct SearchCase {
    // Becomes the suffix of the test's name, so it must be unique and hold only letters, digits
    // and underscores, as GoogleTest requires.
    const char* name;
    int callerFaction;
    int otherFaction;  // an NPC 8 m away
    // Along z, while the other NPC stands on the x axis. The faction cases that use 40 put the
    // player outside the 30 m radius, so only the other NPC's faction can matter.
    float playerDistance;
    // The player's stance, then two flags of the caller: heard lifts the stealth limit back to the
    // full radius, and hunt picks the player whatever the distance.
    bool crouch, prone, heard, hunt;
    const char* expected;  // "player", "npc" or "none"
};

class NearestEnemySearch : public NpcRegistryTest, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(NearestEnemySearch, PicksThePlayerOrTheNearestHostileNpc) {
    const SearchCase& c = GetParam();
    Ground();
    Manager();
    Rig({0, 1.02f, c.playerDistance});
    TestNpc caller = Npc("Caller", {0, 0, 0}, c.callerFaction);
    TestNpc other = Npc("Other", {8, 0, 0}, c.otherFaction);
    other.brain->eyeHeight = 1.5f;
    Frames(1);
    // The stance is set directly, not through input, after the frame in which the NPCs register.
    if (c.crouch) rig.movement->SetStance(true, false);
    if (c.prone) rig.movement->SetStance(false, true);
    caller.brain->heardPlayer = c.heard;
    caller.brain->huntPlayer = c.hunt;

    // With a radius of 30, a faction 2 caller takes the player at 5 m over the NPC at 8 m, but the
    // NPC once the player is at 10 m. A crouching player at 13 m is outside 30 x 0.4 = 12 and is
    // missed, unless heard. A hunting caller takes the player at 45 m even with a hostile NPC at 8
    // m.
    registry->FindNearestEnemy(*caller.object, *caller.brain, caller.object->transform.position(), 30,
                               caller.brain->factionNum);
    const std::string expected = c.expected;
    if (expected == "player") {
        EXPECT_EQ(caller.brain->target.Get(), player);
        EXPECT_FALSE(caller.brain->TargetAIComponent);
        // The height follows the stance: a quarter of 2 m is 0.5 standing, of 1.2 m is 0.3
        // crouching and of 0.8 m is 0.2 prone.
        EXPECT_FLOAT_EQ(caller.brain->targetEyeHeight, rig.movement->CapsuleHeight() * 0.25f);
    } else if (expected == "npc") {
        EXPECT_EQ(caller.brain->target.Get(), other.object);
        EXPECT_EQ(caller.brain->TargetAIComponent, other.brain);
        EXPECT_FLOAT_EQ(caller.brain->targetEyeHeight, 1.5f);
        // The aim point is the NPC's position raised by its eye height: 0 + 1.5.
        EXPECT_NEAR(caller.brain->lastVisibleTargetPosition.y, 1.5f, 1e-4f);
        EXPECT_NEAR(caller.brain->lastVisibleTargetPosition.x, 8, 1e-4f);
    } else {
        EXPECT_FALSE(caller.brain->target);
        EXPECT_FALSE(caller.brain->TargetAIComponent);
    }
}

// The player stands 5 m away unless said otherwise; the other NPC 8 m away.
INSTANTIATE_TEST_SUITE_P(
    Factions, NearestEnemySearch,
    ::testing::Values(
        SearchCase{"HunterSeesThePlayerBeforeAFarterNpc", 2, 1, 5, false, false, false, false, "player"},
        SearchCase{"ANearerHostileNpcWinsOverThePlayer", 2, 1, 10, false, false, false, false, "npc"},
        SearchCase{"FriendsNeverPickThePlayer", 1, 2, 5, false, false, false, false, "npc"},
        SearchCase{"FriendsIgnoreOtherFriends", 1, 1, 5, false, false, false, false, "none"},
        SearchCase{"FactionThreeFightsEveryoneElse", 3, 7, 20, false, false, false, false, "npc"},
        SearchCase{"AnUnlistedFactionHasNoNpcEnemies", 7, 3, 40, false, false, false, false, "none"},
        SearchCase{"SameFactionIsNoEnemy", 2, 2, 40, false, false, false, false, "none"},
        // Stealth: 30 m x 0.4 = 12 m crouching, x 0.3 = 9 m prone.
        SearchCase{"ACrouchingPlayerIsSeenWithinTwelveMetres", 2, 7, 11, true, false, false, false, "player"},
        SearchCase{"ACrouchingPlayerIsMissedBeyondTwelveMetres", 2, 7, 13, true, false, false, false, "none"},
        SearchCase{"APronePlayerIsMissedBeyondNineMetres", 2, 7, 10, false, true, false, false, "none"},
        SearchCase{"APronePlayerIsSeenWithinNineMetres", 2, 7, 8.5f, false, true, false, false, "player"},
        SearchCase{"AHeardPlayerIsFoundAtTheFullRadius", 2, 7, 25, true, false, true, false, "player"},
        SearchCase{"AHunterTakesThePlayerAtAnyDistance", 2, 7, 45, false, false, false, true, "player"},
        SearchCase{"AHuntingFriendStillTakesThePlayer", 1, 2, 45, false, false, false, true, "player"}),
    [](const ::testing::TestParamInfo<SearchCase>& info) { return info.param.name; });

TEST_F(NpcRegistryTest, TheSearchSkipsNpcsThatAreSwitchedOffOrBeyondTheRadius) {
    Manager();
    TestNpc caller = Npc("Caller", {0, 0, 0}, 1);
    TestNpc off = Npc("Off", {3, 0, 0}, 2);
    TestNpc far = Npc("Far", {40, 0, 0}, 2);
    Frames(1);
    // It is hostile and the nearest, so only being switched off keeps it from being picked in both
    // searches.
    off.object->SetActive(false);
    registry->FindNearestEnemy(*caller.object, *caller.brain, {0, 0, 0}, 30, 1);
    EXPECT_FALSE(caller.brain->target);
    // The wider radius now takes in the NPC at 40 m, still passing over the nearer one that is
    // off.
    registry->FindNearestEnemy(*caller.object, *caller.brain, {0, 0, 0}, 50, 1);
    EXPECT_EQ(caller.brain->target.Get(), far.object);
}

TEST_F(NpcRegistryTest, OnlyTheFollowersAreOrderedToMove) {
    Manager();
    TestNpc follower = Npc("Follower", {0, 0, 0}, 1);
    TestNpc guard = Npc("Guard", {3, 0, 0}, 1);
    // Both NPCs are of the player's faction; this flag alone makes the difference.
    follower.brain->followPlayer = true;
    Frames(1);
    registry->MoveFollowers({5, 0, 9}, true);
    ASSERT_EQ(follower.brain->moves.size(), 1u);
    // Each entry pairs the goal with the run flag, as passed to MoveFollowers.
    EXPECT_EQ(follower.brain->moves[0].first, Vec3(5, 0, 9));
    EXPECT_TRUE(follower.brain->moves[0].second);
    EXPECT_TRUE(guard.brain->moves.empty());
}

}  // namespace
}  // namespace velmora::testing
