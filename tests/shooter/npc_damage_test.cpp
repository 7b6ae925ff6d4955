// The NPC damage component: hit points, the turn against an attacker, head shots and death.
#include "shooter/npc_damage.h"

#include <gtest/gtest.h>

#include "platform/animation/animator.h"
#include "platform/navigation/navmesh_agent.h"
#include "shooter_scene.h"

namespace velmora::testing {
namespace {

// Applies damage straight to NPCs, without a weapon, and checks both halves of the result: the hit
// points lost and how the brain reacts. The DamageSource decides the reaction, since it names the
// player, another NPC or nobody, and for the player also says whether the head was hit. A blow
// that uses up the hit points leads on to the death event, the removal from the registry, the
// shutdown of the NPC's components and, after a delay, the removal of the body.
class NpcDamageTest : public ShooterScene {};

TEST_F(NpcDamageTest, APlayersHitTurnsTheNpcAgainstThePlayer) {
    Ground();
    Rig({0, 1.02f, -6});
    TestNpc npc = Npc("Guard", {0, 0, 0}, 1);
    // The clock moves on to half a second, so an attackedTime left at zero would not pass for
    // Now() below.
    Frames(30);
    npc.damage->ApplyDamage(10, DamageSource::Player(player));
    EXPECT_FLOAT_EQ(npc.damage->hitPoints, 90);
    EXPECT_TRUE(npc.brain->playerAttacked);
    EXPECT_TRUE(npc.brain->damaged);
    EXPECT_EQ(npc.brain->target.Get(), player);
    // The player is no NPC, so a turn against it leaves no NPC brain as the target.
    EXPECT_FALSE(npc.brain->TargetAIComponent);
    EXPECT_FLOAT_EQ(npc.brain->targetEyeHeight, 0.5f);  // capsule 2 m x 0.25
    EXPECT_FLOAT_EQ(npc.brain->attackedTime, Now());
}

TEST_F(NpcDamageTest, ANpcAimedAtTheLeanPointKeepsAimingThere) {
    Ground();
    Rig({0, 1.02f, -6});
    TestNpc npc = Npc("Guard", {0, 0, 0}, 2);
    Frames(1);
    // The lean point is an object of its own, apart from the player. A hit by the player would
    // normally set the target to the player and the eye height to 0.5, as in the test above; here
    // both must stay as they are.
    npc.brain->target = rig.leanPoint;
    npc.brain->targetEyeHeight = 0;
    npc.damage->ApplyDamage(10, DamageSource::Player(player));
    EXPECT_EQ(npc.brain->target.Get(), rig.leanPoint);
    EXPECT_FLOAT_EQ(npc.brain->targetEyeHeight, 0);
}

TEST_F(NpcDamageTest, IgnoringFriendlyFireKeepsAFriendCalmButStillHurtsIt) {
    Ground();
    Rig({0, 1.02f, -6});
    TestNpc npc = Npc("Friend", {0, 0, 0}, 1);
    npc.brain->ignoreFriendlyFire = true;
    Frames(10);
    npc.damage->ApplyDamage(30, DamageSource::Player(player));
    EXPECT_FLOAT_EQ(npc.damage->hitPoints, 70);
    EXPECT_FALSE(npc.brain->playerAttacked);
    EXPECT_FALSE(npc.brain->damaged);
    EXPECT_FALSE(npc.brain->target);
    // The time of the attack is recorded even when the brain is told to ignore who did it.
    EXPECT_FLOAT_EQ(npc.brain->attackedTime, Now());
}

TEST_F(NpcDamageTest, AHostileNpcsHitTurnsTheVictimAgainstItButAStrayShotFromItsSideDoesNot) {
    TestNpc victim = Npc("Victim", {0, 0, 0}, 1);
    TestNpc enemy = Npc("Enemy", {0, 0, 10}, 2);
    TestNpc friendNpc = Npc("Friend", {3, 0, 0}, 1);
    enemy.brain->eyeHeight = 1.7f;
    Frames(1);
    // Both belong to faction 1, so the hit costs 5 points but leaves the brain alone.
    victim.damage->ApplyDamage(5, DamageSource::Npc(friendNpc.brain));
    EXPECT_FALSE(victim.brain->damaged);
    EXPECT_FALSE(victim.brain->target);
    victim.damage->ApplyDamage(5, DamageSource::Npc(enemy.brain));
    EXPECT_TRUE(victim.brain->damaged);
    EXPECT_EQ(victim.brain->target.Get(), enemy.object);
    EXPECT_EQ(victim.brain->TargetAIComponent, enemy.brain);
    // Against an NPC the eye height comes from the attacker's own brain, not from a capsule as
    // with the player.
    EXPECT_FLOAT_EQ(victim.brain->targetEyeHeight, 1.7f);
    EXPECT_FALSE(victim.brain->playerAttacked);
    EXPECT_FLOAT_EQ(victim.damage->hitPoints, 90);
}

TEST_F(NpcDamageTest, AHunterKeepsItsTargetWhoeverHitsIt) {
    TestNpc hunter = Npc("Hunter", {0, 0, 0}, 2);
    TestNpc other = Npc("Other", {0, 0, 10}, 1);
    // The factions differ, so without this flag the hit would turn the NPC against the other one.
    hunter.brain->huntPlayer = true;
    Frames(1);
    hunter.damage->ApplyDamage(5, DamageSource::Npc(other.brain));
    EXPECT_FALSE(hunter.brain->target);
    EXPECT_FALSE(hunter.brain->damaged);
}

TEST_F(NpcDamageTest, TheDeathEventComesOnceAndBeforeTheNpcLeavesTheRegistry) {
    auto kills = CountKills();
    TestNpc npc = Npc("Zombie", {0, 0, 0}, 2, 50);
    Frames(1);
    std::vector<std::string> order;
    // The listener reads the registry at the moment of the event: a count of 1 means the NPC is
    // still listed, so death listeners can still find it there.
    npc.damage->onDeath.AddListener(
        [&] { order.push_back(registry->Count() == 1 ? "death while listed" : "death after leaving"); });
    registry->onEnemyUnregistered.AddListener([&](NpcState&, bool) { order.push_back("unregistered"); });
    // 50 - 30 leaves 20, so no event yet. The next blow kills, and the third lands on a dead NPC
    // and must add nothing to the order.
    npc.damage->ApplyDamage(30, DamageSource{});
    EXPECT_TRUE(order.empty());
    npc.damage->ApplyDamage(30, DamageSource{});
    npc.damage->ApplyDamage(30, DamageSource{});
    EXPECT_EQ(order, (std::vector<std::string>{"death while listed", "unregistered"}));
    EXPECT_EQ(kills->kills, 1);
    EXPECT_TRUE(npc.damage->dead);
}

TEST_F(NpcDamageTest, AHeadShotDoesMoreDamageAndAKillingOneIsReportedAsAHeadShot) {
    auto kills = CountKills();
    TestNpc a = Npc("A", {0, 0, 0}, 2, 100);
    TestNpc b = Npc("B", {3, 0, 0}, 2, 100);
    Frames(1);
    EXPECT_TRUE(a.damage->IsHead(*a.head));
    EXPECT_FALSE(a.damage->IsHead(*a.body));
    // The head multiplies damage by 2.5: 30 x 2.5 = 75 of the 100 points. The body shot of 30 then
    // kills A, so its earlier head shot does not count.
    a.damage->ApplyDamage(30, DamageSource::Player(nullptr, true));  // 75
    EXPECT_FLOAT_EQ(a.damage->hitPoints, 25);
    a.damage->ApplyDamage(30, DamageSource::Player(nullptr, false));
    b.damage->ApplyDamage(30, DamageSource::Player(nullptr, false));
    // B has 70 points left, and 50 x 2.5 = 125 kills it.
    b.damage->ApplyDamage(50, DamageSource::Player(nullptr, true));
    EXPECT_EQ(kills->kills, 2);
    EXPECT_EQ(kills->headShots, 1);  // only B's killing blow was on the head
    EXPECT_FALSE(a.damage->killedByHeadShot);
    EXPECT_TRUE(b.damage->killedByHeadShot);
}

TEST_F(NpcDamageTest, AnObjectTaggedHeadCountsAsAHeadToo) {
    TestNpc npc = Npc("A", {0, 0, 0});
    // With no collider assigned, only the tag can still mark the head.
    npc.damage->headCollider = nullptr;
    EXPECT_FALSE(npc.damage->IsHead(*npc.head));
    npc.head->gameObject().tag = "Head";
    EXPECT_TRUE(npc.damage->IsHead(*npc.head));
}

TEST_F(NpcDamageTest, TheBodyStopsTakingPartAndIsRemovedAfterItsDelay) {
    TestNpc npc = Npc("A", {0, 0, 0});
    auto* attack = npc.object->AddComponent<NpcAttack>();
    auto* agent = npc.object->AddComponent<NavMeshAgent>();
    npc.damage->removeBodyDelay = 2;
    Frames(1);
    // The brain is passed as a parameter because a coroutine copies its parameters into its own
    // frame. A lambda capture would live in the temporary lambda, which is gone by the time the
    // routine resumes.
    npc.brain->StartCoroutine([](TestBrain* b) -> Routine {
        for (;;) {
            ++b->commands;
            co_await NextFrame{};
        }
    }(npc.brain));
    Frames(2);
    const int before = npc.brain->commands;
    npc.damage->ApplyDamage(1000, DamageSource{});
    Frames(3);
    EXPECT_EQ(npc.brain->commands, before);  // the brain's routines are stopped
    EXPECT_FALSE(npc.brain->enabled());
    EXPECT_FALSE(attack->enabled());
    EXPECT_FALSE(agent->enabled());
    EXPECT_EQ(npc.object->layer, Layers::Ragdoll);
    EXPECT_EQ(npc.head->gameObject().layer, Layers::Ragdoll);
    // Three frames are 0.05 s of the 2 s delay, so the body is still there; 120 more bring it to
    // 2.05 s.
    EXPECT_TRUE(npc.object->activeSelf());
    Frames(120);
    EXPECT_FALSE(npc.object->activeSelf());
}

TEST_F(NpcDamageTest, TheAnimatorsDieTriggerIsSetWhenTheControllerHasOne) {
    TestNpc npc = Npc("A", {0, 0, 0});
    // The only transition into "dead" needs the Die trigger, so reaching that state shows the
    // trigger was set.
    auto controller = AnimatorController::Parse(R"({"parameters": [{"name": "Die", "type": "trigger"}],
        "states": [{"name": "idle", "length": 1}, {"name": "dead", "length": 1, "loop": false}],
        "transitions": [{"from": "*", "to": "dead", "conditions": [{"parameter": "Die", "mode": "if"}]}]})");
    ASSERT_TRUE(controller);
    auto* animator = npc.object->AddComponent<Animator>();
    animator->controller = std::make_shared<AnimatorController>(*controller);
    Frames(1);
    npc.damage->ApplyDamage(1000, DamageSource{});
    // The animator needs a frame to act on the trigger.
    Frames(1);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("dead"));
}

}  // namespace
}  // namespace velmora::testing
