// The NPC attack component: shots at lastVisibleTargetPosition through searchMask.
#include "shooter/npc_attack.h"

#include <gtest/gtest.h>

#include "shooter_scene.h"

namespace velmora::testing {
namespace {

// Fires an NPC's weapon one Fire() call at a time and judges it by what the shot struck and what
// the player has left. SetUp puts a faction 2 shooter 10 m from the player, and the onFired
// listener turns each shot into a count and the name of the object hit. Frames run at 60 a second,
// so the number of frames between two calls decides whether the 0.5 s fire interval or the 1 s
// reload still holds the weapon back.
class NpcAttackTest : public ShooterScene {
  protected:
    // A shooter 10 m in front of the player, aiming at the player's chest.
    void SetUp() override {
        Ground();
        Rig({0, 1.02f, 10});
        shooter = Npc("Shooter", {0, 0, 0}, 2);
        attack = shooter.object->AddComponent<NpcAttack>();
        attack->inaccuracy = 0;
        attack->damage = 12;
        attack->fireRate = 0.5f;
        attack->bulletsPerClip = 3;
        attack->bulletsLeft = 3;
        attack->reloadTime = 1;
        // A miss, or a hit without a game object, empties lastHit, so a name from an earlier shot
        // cannot linger.
        attack->onFired.AddListener([this](const ShotResult& shot) {
            ++shots;
            lastHit = shot.hit && shot.rayHit.gameObject() ? shot.rayHit.gameObject()->name : "";
        });
        // Half a second, one whole fire interval, passes before a test takes its first shot.
        Frames(30);
        shooter.brain->target = player;
        shooter.brain->lastVisibleTargetPosition = player->transform.position() + Vec3{0, 0.5f, 0};
    }

    TestNpc shooter;
    NpcAttack* attack = nullptr;
    int shots = 0;
    std::string lastHit;
};

TEST_F(NpcAttackTest, AShotHitsThePlayerAtTheAimPoint) {
    attack->Fire();
    EXPECT_EQ(shots, 1);
    EXPECT_EQ(lastHit, "Player");
    EXPECT_FLOAT_EQ(rig.controller->hitPoints, 88);
}

TEST_F(NpcAttackTest, AWallOnTheMaskStopsTheShotAndALayerOffTheMaskLetsItPass) {
    BoxCollider* glass = Box("Glass", {0, 1.5f, 4}, {4, 4, 0.2f}, Layers::Water);  // not in searchMask
    Frames(1);
    attack->Fire();
    EXPECT_EQ(lastHit, "Player");
    EXPECT_FLOAT_EQ(rig.controller->hitPoints, 88);

    glass->gameObject().layer = Layers::Obstacles;  // now in searchMask
    // Without this wait the fire interval would decline the second shot and lastHit would still
    // say "Player".
    Frames(30);
    attack->Fire();
    EXPECT_EQ(lastHit, "Glass");
    EXPECT_FLOAT_EQ(rig.controller->hitPoints, 88);
}

TEST_F(NpcAttackTest, TheShotNeverHitsItsOwnBearer) {
    // The aim passes straight down through the shooter's own capsule first.
    shooter.brain->lastVisibleTargetPosition = {0, -1, 0.1f};
    attack->Fire();
    // The ground can only be the result if the ray skips the bearer's own colliders.
    EXPECT_EQ(lastHit, "Ground");
}

TEST_F(NpcAttackTest, ItDeclinesWithinItsFireIntervalAndWhileReloading) {
    attack->Fire();
    attack->Fire();  // same moment
    EXPECT_EQ(shots, 1);
    Frames(29);  // 0.48 s
    attack->Fire();
    EXPECT_EQ(shots, 1);
    Frames(1);
    attack->Fire();
    EXPECT_EQ(shots, 2);
    Frames(30);
    attack->Fire();  // the third round empties the magazine
    EXPECT_EQ(shots, 3);
    EXPECT_TRUE(attack->reloading);
    // 40 frames are 0.67 s: past the fire interval, so only the reload can decline this shot.
    Frames(40);
    attack->Fire();
    EXPECT_EQ(shots, 3);
    Frames(25);  // the reload of 1 s is over
    EXPECT_FALSE(attack->reloading);
    EXPECT_EQ(attack->bulletsLeft, 3);
    attack->Fire();
    EXPECT_EQ(shots, 4);
    EXPECT_FLOAT_EQ(rig.controller->hitPoints, 100 - 4 * 12);
}

TEST_F(NpcAttackTest, WithoutATargetItDoesNotFire) {
    // The aim point from SetUp stays set, so the missing target alone holds the fire.
    shooter.brain->target = nullptr;
    attack->Fire();
    EXPECT_EQ(shots, 0);
}

TEST_F(NpcAttackTest, AFriendThePlayerHasNotAttackedDoesNotHurtThePlayer) {
    shooter.brain->factionNum = 1;
    attack->Fire();
    // The shot still strikes the player; it is the damage that is withheld until playerAttacked is
    // set.
    EXPECT_EQ(lastHit, "Player");
    EXPECT_FLOAT_EQ(rig.controller->hitPoints, 100);
    shooter.brain->playerAttacked = true;
    Frames(30);
    attack->Fire();
    EXPECT_FLOAT_EQ(rig.controller->hitPoints, 88);
}

TEST_F(NpcAttackTest, AShotAtAnotherNpcDamagesItAndTurnsItAgainstTheShooter) {
    TestNpc victim = Npc("Victim", {6, 0, 0}, 1);
    Frames(1);
    shooter.brain->target = victim.object;
    shooter.brain->lastVisibleTargetPosition = {6, 1.0f, 0};
    attack->Fire();
    EXPECT_EQ(lastHit, "Victim");
    EXPECT_FLOAT_EQ(victim.damage->hitPoints, 88);
    EXPECT_EQ(victim.brain->TargetAIComponent, shooter.brain);
}

}  // namespace
}  // namespace velmora::testing
