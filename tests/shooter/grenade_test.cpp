// Grenades: thrown from the player's hand, exploding after their fuse with a radius and cover.
#include "shooter/grenade.h"

#include <gtest/gtest.h>

#include "platform/audio/audio_system.h"
#include "platform/audio/null_audio_backend.h"
#include "shooter_scene.h"

namespace velmora::testing {
namespace {

// Sets off grenades among a player, enemies and walls, and checks who is hurt, who is counted as
// killed and what is heard. Most tests place a motionless grenade with Lying and either run its
// fuse down or call Explode directly, while the last one goes through the weapon's own throw.
// Frame counts are chosen to stop just before or after a timed event: a fuse of 1 s runs out
// between frames 55 and 65.
class GrenadeTest : public ShooterScene {
  protected:
    // A grenade lying still at `at`, thrown by the player, exploding `fuse` seconds from now.
    Grenade* Lying(Vec3 at, float fuse = 1) {
        // Filled in by the builder through the reference capture, so it is set once Instantiate
        // has run the lambda.
        Grenade* g = nullptr;
        engine.Instantiate([&](Engine& e) {
            GameObject* o = e.CreateObject("Grenade");
            o->transform.SetLocalPosition(at);
            g = o->AddComponent<Grenade>();
            g->fuseTime = fuse;
            g->radius = 6;
            g->damage = 200;
            g->thrower = player;
            return o;
        });
        return g;
    }
};

TEST_F(GrenadeTest, TheBlastIsHeardWhereItWasUntilItsSoundHasPlayedOut) {
    auto sound = std::make_shared<NullAudioBackend>();
    AudioSystem::Install(engine, sound);
    Ground();
    // The player stands 24 m away along z, far outside the radius of 6, so the blast cannot touch
    // him.
    Rig({0, 1.02f, -20});
    Grenade* g = Lying({3, 0.3f, 4}, 0.5f);
    g->explosionSnd = std::make_shared<AudioClip>(AudioClip{"grenade_explosion", 1.0f, {}});
    // Past the fuse of 0.5 s, but well within the sound's length of 1 s after it.
    Frames(40);
    ASSERT_EQ(engine.Find("Grenade"), nullptr) << "exploded";
    ASSERT_EQ(sound->PlayCount("grenade_explosion"), 1);
    const VoiceParams& heard = sound->plays().back().params;
    EXPECT_EQ(heard.spatialBlend, 1);
    EXPECT_NEAR(heard.position.x, 3, 1e-3);
    EXPECT_NEAR(heard.position.z, 4, 1e-3);
    // The sound lives on a separate object, since the grenade is already gone and could not carry
    // it to its end.
    EXPECT_NE(engine.Find("Blast"), nullptr);
    // Brings the total to 101 frames, beyond the 1.5 s that fuse and sound take together.
    Frames(61);
    EXPECT_EQ(engine.Find("Blast"), nullptr) << "gone once its sound has played";
    EXPECT_EQ(sound->PlayCount("grenade_explosion"), 1);
}

TEST_F(GrenadeTest, TwoEnemiesKilledByOneBlastAreEachCountedOnceInTheSameFrame) {
    Ground();
    Rig({0, 1.02f, -20});
    auto kills = CountKills();
    Npc("A", {1, 0, 0}, 2, 100);
    Npc("B", {-1.5f, 0, 0}, 2, 100);
    TestNpc far = Npc("Far", {0, 0, 8}, 2, 100);
    Grenade* g = Lying({0, 0.3f, 0});
    int blasts = 0;
    g->onExploded.AddListener([&] { ++blasts; });
    Frames(55);
    EXPECT_EQ(kills->kills, 0);
    int frameOfDeaths = -1;
    // Steps one frame at a time and stops at the first kill. Finding two kills right after the
    // loop therefore proves that both fell in the same frame.
    for (int f = 0; f < 10 && kills->kills == 0; ++f) {
        Frames(1);
        if (kills->kills) frameOfDeaths = f;
    }
    ASSERT_GE(frameOfDeaths, 0);
    EXPECT_EQ(kills->kills, 2);
    EXPECT_EQ(kills->order, (std::vector<std::string>{"A", "B"}));  // nearest first
    EXPECT_EQ(blasts, 1);
    EXPECT_FLOAT_EQ(far.damage->hitPoints, 100);  // beyond the radius
    // Further frames would expose a victim being counted again after death.
    Frames(5);
    EXPECT_EQ(kills->kills, 2);
    EXPECT_EQ(engine.FindObjectOfType<Grenade>(), nullptr);  // gone after the blast
}

TEST_F(GrenadeTest, DamageFallsWithDistanceAndCoverBlocksIt) {
    Ground();
    Rig({0, 1.02f, -20});
    // With 1000 hit points against a damage of 200 nobody dies, so the losses can be read and
    // compared.
    TestNpc nearNpc = Npc("Near", {2, 0, 0}, 2, 1000);
    TestNpc farNpc = Npc("Far", {-4, 0, 0}, 2, 1000);
    TestNpc covered = Npc("Covered", {0, 0, 3}, 2, 1000);
    // Stands at z 1.5, between the grenade at 0 and the covered enemy at 3, who is within the
    // radius and would otherwise be hurt.
    Box("Wall", {0, 1, 1.5f}, {2, 2, 0.3f});
    Grenade* g = Lying({0, 0.3f, 0});
    Frames(1);
    g->Explode();
    const float nearLoss = 1000 - nearNpc.damage->hitPoints;
    const float farLoss = 1000 - farNpc.damage->hitPoints;
    EXPECT_GT(nearLoss, farLoss);
    EXPECT_GT(farLoss, 0);
    // Even at 2 m the full damage of 200 is no longer dealt.
    EXPECT_LT(nearLoss, 200);
    EXPECT_FLOAT_EQ(covered.damage->hitPoints, 1000);
    EXPECT_TRUE(nearNpc.brain->playerAttacked);  // the thrower's blast is the player's
}

TEST_F(GrenadeTest, TheThrowerCaughtInTheBlastTakesHisShare) {
    Ground();
    Rig({0, 1.02f, 0});
    Grenade* g = Lying({2, 0.3f, 0});
    Frames(1);
    g->Explode();
    EXPECT_LT(rig.controller->hitPoints, 100);
    // The bound works out to 0: at 2 m the thrower loses less than half of 200 and survives.
    EXPECT_GT(rig.controller->hitPoints, 100 - 200 * 0.5f);
}

TEST_F(GrenadeTest, AThrownGrenadeFliesOutOfTheHandBouncesAndExplodes) {
    Ground();
    WeaponTable table;
    table.weapons = {Precise(4)};
    table.grenade.count = 2;
    table.grenade.fuse = 2;
    table.grenade.radius = 7;
    Rig({0, 1.02f, 0}, table);
    auto kills = CountKills();
    Npc("Target", {0, 0, 9}, 2, 50);
    Frames(1);
    int thrown = 0;
    rig.weapons->onGrenadeThrown.AddListener([&](Grenade&) { ++thrown; });
    engine.input.TapButton("Grenade");
    Frames(1);
    EXPECT_TRUE(rig.weapons->offhandThrowActive);
    EXPECT_EQ(rig.weapons->grenades, 1);
    EXPECT_FALSE(rig.weapons->PullTrigger());  // the hand is busy
    Frames(20);                                // the throw delay of 0.3 s
    ASSERT_EQ(thrown, 1);
    // A Ref tests false once its object is destroyed, which the check after the blast relies on. A
    // raw pointer would be left dangling there.
    Ref<Grenade> g = engine.FindObjectOfType<Grenade>();
    ASSERT_TRUE(g);
    EXPECT_GT(g->transform().position().z, 0.5f);
    Frames(30);
    EXPECT_FALSE(rig.weapons->offhandThrowActive);
    ASSERT_TRUE(g);
    EXPECT_GT(g->transform().position().z, 5);  // out near the target, off which it bounced
    EXPECT_GE(g->transform().position().y, 0);  // never through the ground
    EXPECT_EQ(kills->kills, 0);
    Frames(100);  // past its fuse of 2 s, lying some 4 m short of the target
    EXPECT_FALSE(g);
    // The radius of 7 covers the remaining distance, and the target has just 50 hit points.
    EXPECT_EQ(kills->kills, 1);
    engine.input.TapButton("Grenade");
    Frames(1);
    // This tap finds no grenade left, as the one before took the second of two. The count must
    // stay at 0 and no third throw may follow.
    engine.input.TapButton("Grenade");
    Frames(60);
    EXPECT_EQ(rig.weapons->grenades, 0);
    EXPECT_EQ(thrown, 2);
}

}  // namespace
}  // namespace velmora::testing
