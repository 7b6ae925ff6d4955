// The player's body: falling and landing, walls that stop it, sprint, jump, stances and lean.
#include "shooter/movement_controller.h"

#include <gtest/gtest.h>

#include "shooter_scene.h"

namespace velmora::testing {
namespace {

class MovementTest : public ShooterScene {
  protected:
    MovementController& Body() { return *rig.movement; }
    Vec3 Position() { return player->transform.position(); }
    void Walk(float x, float y) {
        engine.input.SetAxis("Horizontal", x);
        engine.input.SetAxis("Vertical", y);
    }
};

TEST_F(MovementTest, ABodyDroppedFromAboveFallsLandsAndStandsOnTheGround) {
    Ground();
    Rig({0, 5, 0});
    Frames(20);
    EXPECT_FALSE(Body().grounded);
    EXPECT_GT(Body().fallingDistance, 0.5f);
    EXPECT_LT(Body().velocity.y, 0);
    Frames(60);
    EXPECT_TRUE(Body().grounded);
    EXPECT_FLOAT_EQ(Body().fallingDistance, 0);
    EXPECT_NEAR(Position().y, 1.02f, 0.01f);  // the capsule's foot a skin above the ground
    EXPECT_FLOAT_EQ(rig.controller->hitPoints, 100);
}

// The missions place the player with its feet on the ground, and a slow device's first frame of a
// mission counts as the longest a frame may: a third of a second in one piece sinks the body
// through the ground.
TEST_F(MovementTest, ABodyPlacedOnTheGroundStaysOnItThroughALongFirstFrame) {
    Ground();
    Rig({0, 1, 0});
    engine.Frame(1.0f / 3);
    Frames(30);
    EXPECT_TRUE(Body().grounded);
    EXPECT_NEAR(Position().y, 1.02f, 0.01f);
}

TEST_F(MovementTest, AFallLongerThanSixMetresHurts) {
    Ground();
    Rig({0, 12.02f, 0});  // the feet 11 m up
    Frames(150);
    ASSERT_TRUE(Body().grounded);
    EXPECT_NEAR(rig.controller->hitPoints, 100 - (11 - 6) * 12.0f, 1.5f);
}

TEST_F(MovementTest, WalkingIntoAWallStopsAtItAndNeverPassesThrough) {
    Ground();
    Box("Wall", {0, 2, 3.5f}, {10, 4, 1});  // its face at z = 3
    Rig();
    Frames(5);
    Walk(0, 1);
    Frames(30);
    EXPECT_NEAR(glm::length(Vec2{Body().velocity.x, Body().velocity.z}), Body().walkSpeed, 0.05f);
    Frames(150);
    EXPECT_LT(Position().z, 3 - 0.4f + 0.001f);
    EXPECT_GT(Position().z, 3 - 0.4f - 0.05f);
    EXPECT_NEAR(Body().velocity.z, 0, 1e-3f);
    // Along the wall the body slides.
    Walk(1, 1);
    const float x = Position().x;
    Frames(30);
    EXPECT_GT(Position().x, x + 1);
    EXPECT_LT(Position().z, 3 - 0.4f + 0.001f);
}

TEST_F(MovementTest, AnNpcBlocksTheBodyUntilItsCollisionsWithTheCapsuleAreSwitchedOff) {
    Ground();
    TestNpc npc = Npc("Zombie", {0, 0, 2.5f});
    Rig();
    Frames(5);
    Walk(0, 1);
    Frames(60);
    EXPECT_LT(Position().z, 2.5f - 0.35f - 0.4f + 0.01f);
    npc.body->IgnoreCollision(*rig.capsule);
    npc.head->IgnoreCollision(*rig.capsule);
    Frames(60);
    EXPECT_GT(Position().z, 4);
}

TEST_F(MovementTest, SprintingIsFasterButNotWhileAimingOrBackwards) {
    Ground();
    WeaponTable table;
    table.weapons = {Precise(4)};
    Rig({0, 1.02f, 0}, table);
    Frames(5);
    engine.input.SetButton("Sprint", true);
    Walk(0, 1);
    Frames(30);
    EXPECT_TRUE(Body().sprintActive);
    EXPECT_NEAR(Body().velocity.z, Body().sprintSpeed, 0.05f);
    engine.input.TapButton("Aim");
    Frames(30);
    EXPECT_FALSE(rig.controller->zoomed);  // sprinting keeps the sights down
    engine.input.SetButton("Sprint", false);
    engine.input.TapButton("Aim");
    Frames(30);
    EXPECT_TRUE(rig.controller->zoomed);
    EXPECT_FALSE(Body().sprintActive);
    EXPECT_NEAR(Body().velocity.z, Body().walkSpeed * Body().zoomSpeedFactor, 0.05f);
    engine.input.SetButton("Sprint", true);
    Walk(0, -1);
    Frames(30);
    EXPECT_FALSE(Body().sprintActive);
}

TEST_F(MovementTest, AJumpRisesAboutThreeQuartersOfAMetreAndLands) {
    Ground();
    Rig();
    Frames(5);
    const float ground = Position().y;
    engine.input.TapButton("Jump");
    float top = ground;
    bool wasJumping = false;
    for (int i = 0; i < 60; ++i) {
        Frames(1);
        top = std::max(top, Position().y);
        wasJumping = wasJumping || Body().jumping;
    }
    EXPECT_TRUE(wasJumping);
    EXPECT_NEAR(top - ground, 0.73f, 0.05f);  // 5.5 x 5.5 / (2 x 20), less a little for whole frames
    EXPECT_TRUE(Body().grounded);
    EXPECT_FALSE(Body().jumping);
    EXPECT_NEAR(Position().y, ground, 0.01f);
}

TEST_F(MovementTest, CrouchingLowersTheBodyAndALowCeilingKeepsItDown) {
    Ground();
    Rig();
    Frames(5);
    engine.input.TapButton("Crouch");
    Frames(1);
    EXPECT_TRUE(Body().crouched);
    EXPECT_FLOAT_EQ(Body().CapsuleHeight(), 1.2f);
    EXPECT_NEAR(Position().y, 0.62f, 0.01f);  // the feet stay on the ground
    EXPECT_NEAR(Body().targetHeadHeight, 0.4f, 1e-4f);

    Box("Ceiling", {0, 1.6f, 0}, {4, 0.2f, 4});  // its underside 1.5 m up
    Frames(1);
    engine.input.TapButton("Crouch");
    Frames(1);
    EXPECT_TRUE(Body().crouched);  // no room to stand
    EXPECT_FLOAT_EQ(Body().CapsuleHeight(), 1.2f);

    engine.input.TapButton("Prone");
    Frames(1);
    EXPECT_TRUE(Body().prone);
    EXPECT_FALSE(Body().crouched);
    EXPECT_FLOAT_EQ(Body().CapsuleHeight(), 0.8f);
    engine.input.TapButton("Prone");  // up from prone: only as far as crouching fits
    Frames(1);
    EXPECT_FALSE(Body().prone);
    EXPECT_TRUE(Body().crouched);

    Walk(0, 1);
    Frames(90);  // out from under the ceiling
    Walk(0, 0);
    engine.input.TapButton("Crouch");
    Frames(1);
    EXPECT_FALSE(Body().crouched);
    EXPECT_FLOAT_EQ(Body().CapsuleHeight(), 2.0f);
}

TEST_F(MovementTest, LeaningMovesTheLeanPointSidewaysAndAWallCutsItShort) {
    Ground();
    Rig();
    Frames(5);
    engine.input.SetButton("LeanRight", true);
    Frames(30);
    EXPECT_FLOAT_EQ(Body().leanAmt, 1);
    EXPECT_NEAR(Body().leanPos, Body().leanDistance, 1e-4f);
    EXPECT_NEAR(rig.leanPoint->transform.position().x, Body().leanDistance, 1e-3f);
    engine.input.SetButton("LeanRight", false);
    engine.input.SetButton("LeanLeft", true);
    Frames(60);
    EXPECT_FLOAT_EQ(Body().leanAmt, -1);
    EXPECT_NEAR(rig.leanPoint->transform.position().x, -Body().leanDistance, 1e-3f);

    Box("Wall", {-1.0f, 2, 0}, {1, 4, 4});  // its face 0.5 m to the left
    Frames(1);
    EXPECT_LT(Body().leanPos, -0.2f);
    EXPECT_GT(Body().leanPos, -0.3f);  // the head (0.2 m) stops short of the face
}

}  // namespace
}  // namespace velmora::testing
