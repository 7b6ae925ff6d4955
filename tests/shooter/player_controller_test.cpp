// The player controller: hit points, aiming, the use action and the time scale at the start.
#include "shooter/player_controller.h"

#include <gtest/gtest.h>

#include "shooter_scene.h"

namespace velmora::testing {
namespace {

// Scenario tests that build the player's rig in a small scene and step the engine by frames of
// 1/60 s. A test prepares the scene, drives the player through simulated buttons and axes or by
// calling the controller directly, runs the frames in which the rig reacts, and then reads public
// state such as hit points or the zoom flag. The engine belongs to the fixture, so a test starts
// with a fresh clock, input and world.
class PlayerControllerTest : public ShooterScene {};

TEST_F(PlayerControllerTest, HitPointsStayWithinZeroAndTheMaximumAndDeathComesOnce) {
    Rig();
    Frames(1);
    int deaths = 0;
    float taken = 0;
    rig.controller->onDeath.AddListener([&] { ++deaths; });
    rig.controller->onDamaged.AddListener([&](float d) { taken += d; });
    rig.controller->HealPlayer(50);
    EXPECT_FLOAT_EQ(rig.controller->hitPoints, 100);
    rig.controller->ApplyDamage(30);
    rig.controller->HealPlayer(10);
    EXPECT_FLOAT_EQ(rig.controller->hitPoints, 80);
    rig.controller->ApplyDamage(-5);  // no healing through damage
    EXPECT_FLOAT_EQ(rig.controller->hitPoints, 80);
    rig.controller->ApplyDamage(200);
    rig.controller->ApplyDamage(10);
    EXPECT_FLOAT_EQ(rig.controller->hitPoints, 0);
    EXPECT_TRUE(rig.controller->dead);
    EXPECT_EQ(deaths, 1);
    // 30 + 200: the listener is told the full damage and not the 80 points that were left. The -5
    // and the blow after death add nothing.
    EXPECT_FLOAT_EQ(taken, 230);
    EXPECT_FALSE(rig.input->inputEnabled);
    rig.controller->HealPlayer(50);  // the dead stay dead
    EXPECT_FLOAT_EQ(rig.controller->hitPoints, 0);
}

TEST_F(PlayerControllerTest, ThePlayerStartingRestoresNormalSpeed) {
    engine.time.timeScale = 0;
    PlayerRig r = Rig();
    // Switched off before the first frame, so the controller has not started yet and the stopped
    // clock must stay stopped.
    r.rig->SetActive(false);
    Frames(1);
    EXPECT_FLOAT_EQ(engine.time.timeScale, 0);
    r.rig->SetActive(true);  // the mission switches the rig on
    Frames(1);
    EXPECT_FLOAT_EQ(engine.time.timeScale, 1);
}

TEST_F(PlayerControllerTest, AimToggleNeedsAWeaponThatZoomsAndNoReload) {
    Ground();
    WeaponTable table;
    WeaponStats noScope = Precise(2);
    noScope.canZoom = false;
    table.weapons = {Precise(4), noScope};
    Rig({0, 1.02f, 0}, table);
    Frames(1);
    engine.input.TapButton("Aim");
    Frames(1);
    EXPECT_TRUE(rig.controller->zoomed);
    engine.input.TapButton("Aim");
    Frames(1);
    EXPECT_FALSE(rig.controller->zoomed);
    // A third tap raises the sights again, so that the reload below has something to lower.
    engine.input.TapButton("Aim");
    Frames(1);
    // A full magazine refuses to reload, so one round is spent first.
    rig.weapons->PullTrigger();
    rig.weapons->CurrentWeaponBehaviour()->StartReload();
    Frames(1);
    EXPECT_FALSE(rig.controller->zoomed);  // a reload lowers the sights
    rig.weapons->SelectWeapon(2);
    engine.input.TapButton("Aim");
    Frames(1);
    EXPECT_FALSE(rig.controller->zoomed);
}

TEST_F(PlayerControllerTest, HoldToZoomAimsOnlyWhileHeld) {
    Ground();
    WeaponTable table;
    table.weapons = {Precise(4)};
    Rig({0, 1.02f, 0}, table);
    rig.controller->holdToZoom = true;
    Frames(1);
    engine.input.SetButton("Aim", true);
    Frames(3);
    EXPECT_TRUE(rig.controller->zoomed);
    engine.input.SetButton("Aim", false);
    Frames(1);
    EXPECT_FALSE(rig.controller->zoomed);
}

TEST_F(PlayerControllerTest, TheUseActionOrdersOnlyAnAimedNpcThatTakesOrders) {
    Ground();
    Rig();
    TestNpc friendNpc = Npc("Friend", {0, 0.2f, 2});
    friendNpc.brain->followOnUse = true;
    // About 1.8 m away, nearer than the friend, at a bearing of atan(1.5 / 1) = 56.3 degrees. The
    // yaw of 56 below therefore aims at this one within reach, and only the missing followOnUse
    // can hold the command back.
    TestNpc stranger = Npc("Stranger", {1.5f, 0.2f, 1});
    Frames(1);
    engine.input.TapButton("Use");
    Frames(1);
    EXPECT_EQ(friendNpc.brain->commands, 1);
    // Turned towards the one who does not take orders.
    rig.look->yaw = 56;
    Frames(1);
    engine.input.TapButton("Use");
    Frames(1);
    EXPECT_EQ(stranger.brain->commands, 0);
    EXPECT_EQ(friendNpc.brain->commands, 1);
    // Out of reach.
    rig.look->yaw = 0;
    friendNpc.object->transform.SetPosition({0, 0.2f, 5});
    Frames(1);
    EXPECT_FALSE(rig.controller->UseAimed());
    EXPECT_EQ(friendNpc.brain->commands, 1);
}

TEST_F(PlayerControllerTest, ATeleportPlacesThePlayerAtRestFacingTheNewHeading) {
    Ground();
    Rig();
    engine.input.SetAxis("Vertical", 1);
    // Half a second of walking gives the player a velocity that the teleport has to clear.
    Frames(30);
    engine.input.SetAxis("Vertical", 0);
    rig.controller->Teleport({20, 1.02f, -10}, Euler(0, 135, 0));
    EXPECT_EQ(player->transform.position(), Vec3(20, 1.02f, -10));
    EXPECT_EQ(rig.movement->velocity, Vec3(0, 0, 0));
    EXPECT_FLOAT_EQ(rig.controller->teleportTime, Now());
    // The checks above ran without a frame, so the teleport acts at once. These two frames show
    // that neither the look nor the movement pulls the player back afterwards.
    Frames(2);
    EXPECT_NEAR(rig.look->yaw, 135, 1e-3f);
    EXPECT_NEAR(player->transform.eulerAngles().y, 135, 1e-3f);
    EXPECT_NEAR(glm::distance(player->transform.position(), Vec3(20, 1.02f, -10)), 0, 1e-3f);
}

TEST_F(PlayerControllerTest, TheWeaponRootFollowsTheView) {
    Ground();
    WeaponTable table;
    table.weapons = {Precise(4)};
    Rig({0, 1.02f, 0}, table);
    Frames(1);
    rig.look->yaw = 90;
    Frames(2);
    EXPECT_NEAR(glm::distance(rig.weaponRoot->transform.position(), rig.mainCamera->transform.position()), 0,
                0.05f);
    // A dot product above 0.99 allows about 8 degrees between the two directions.
    EXPECT_GT(glm::dot(rig.weaponRoot->transform.forward(), kRight), 0.99f);
}

}  // namespace
}  // namespace velmora::testing
