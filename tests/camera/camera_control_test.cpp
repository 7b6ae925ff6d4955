// The player's view rig in a small scene: angles, the third-person entry, obstacle pull-in and its
// tags, the wheel zoom, the way back to first person, the scoped zoom, roll and landing dip, and
// the frozen view while the game stands still.
#include "camera/camera_control.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "shooter/shooter_scene.h"

namespace velmora::testing {
namespace {

// Builds a player rig on flat ground, hangs the view under test on its camera and steps the engine
// frame by frame, feeding input between steps and reading the view's public state and the
// transforms. Each test calls Build first, which leaves the rig two frames old and in first
// person, except the angle clamp, which needs no scene, and the incomplete rig, which makes a lone
// camera instead. Tests that look at the very first frame of a switch tap the button themselves,
// since Toggle already runs two frames.
class CameraControlTest : public ShooterScene {
  protected:
    // The player standing at the origin with the rig's camera; `equip` names the weapon held.
    void Build(Vec3 at = {0, 1.02f, 0}, std::vector<WeaponStats> weapons = {Precise(4), Precise(2)},
               int equip = 4) {
        engine.settings().SetInt("EquipeItem", equip);
        Ground();
        WeaponTable table;
        table.weapons = std::move(weapons);
        Rig(at, table);
        // The player and the shoulder offset are assigned in the same callback that adds the
        // component, so both are in place before the first of the two frames below.
        engine.Instantiate([&](Engine&) {
            view = rig.mainCamera->AddComponent<CameraControl>();
            view->playerObj = player;
            view->offset = {0.4f, 0.3f};
            return rig.mainCamera;
        });
        Frames(2);
    }
    void Toggle() {
        engine.input.TapButton("ToggleCamera");
        Frames(2);
    }

    CameraControl* view = nullptr;
};

// Whole turns come off before the limits apply: 400 becomes 40 and fits under 85, and -370 becomes
// -10 rather than 350. 85.5 has no turn to lose and is cut to 85.
TEST(CameraControlClampAngle, WrapsByWholeTurnsKeepingTheSignAndClamps) {
    struct Case {
        float angle, min, max, expected;
    } cases[] = {{370, -360, 360, 10},   {-30, -25, 85, -25}, {400, -25, 85, 40},
                 {-370, -360, 360, -10}, {720, -25, 85, 0},   {85.5f, -25, 85, 85}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(CameraControl::ClampAngle(c.angle, c.min, c.max), c.expected) << c.angle;
}

TEST_F(CameraControlTest, OnCreationItFindsTheRigAndTakesTheShoulderOffset) {
    Build();
    EXPECT_EQ(view->weaponObj.Get(), rig.weaponRoot);
    EXPECT_EQ(view->mouseLook, rig.look);
    EXPECT_EQ(view->cameraAnimation, rig.cameraAnimation);
    EXPECT_EQ(view->weaponSet, rig.weapons);
    EXPECT_EQ(view->weaponSway, rig.sway);
    EXPECT_EQ(view->movement, rig.movement);
    EXPECT_EQ(view->offsetAmt, Vec2(0.4f, 0.3f));
    EXPECT_FLOAT_EQ(view->zoomDistance, 0);
    EXPECT_EQ(view->weaponBehaviour.Get(), rig.weapons->CurrentWeaponBehaviour());
}

TEST_F(CameraControlTest, FirstPersonSitsAtTheSmoothedHeadAndLeansWithTheBody) {
    Build();
    Frames(60);
    const Vec3 head = player->transform.position() + Vec3{0, rig.movement->targetHeadHeight, 0};
    EXPECT_NEAR(glm::distance(rig.pivot->transform.position(), head), 0, 1e-3f);
    EXPECT_NEAR(glm::distance(rig.mainCamera->transform.position(), head), 0, 1e-3f);
    engine.input.SetButton("LeanRight", true);
    Frames(60);
    // The player was built at x = 0, so the camera's x is the lean itself.
    EXPECT_NEAR(rig.mainCamera->transform.position().x, rig.movement->leanDistance, 1e-2f);
    // Leaning rolls the view: about 3 degrees at full lean, the roll settling where its push and
    // its return balance.
    const float roll = EulerAngles(rig.mainCamera->transform.localRotation()).z;
    // A roll read as 357 stands for -3, so the upper half turn is shifted down before comparing;
    // leaning right rolls negative.
    EXPECT_NEAR(roll > 180 ? roll - 360 : roll, -3, 0.5f);
}

TEST_F(CameraControlTest, ATeleportSnapsTheViewToThePlayerInsteadOfGliding) {
    Build();
    Frames(60);
    rig.controller->Teleport({30, 1.02f, 30}, Quat{1, 0, 0, 0});
    Frames(2);
    // The expected height is the 1.02 of the teleport plus 0.8 up to the head.
    EXPECT_NEAR(glm::distance(rig.pivot->transform.position(), Vec3(30, 1.82f, 30)), 0, 0.05f);
    EXPECT_FLOAT_EQ(view->lerpSpeedAmt, 0);

    // An ordinary move by hand is smoothed.
    Frames(60);
    player->transform.SetPosition({40, 1.02f, 30});
    Frames(2);
    // The same two frames that brought the teleported view within 0.05 m must leave this one more
    // than 2 m behind on its 10 m move.
    EXPECT_GT(glm::distance(rig.pivot->transform.position(), Vec3(40, 1.82f, 30)), 2);
}

TEST_F(CameraControlTest, EnteringThirdPersonStartsAtPointFourFiveAndEasesTowardsSixAndAHalf) {
    Build();
    // Tapped by hand with a single frame, because the second frame of Toggle would already have
    // eased past the starting distance.
    engine.input.TapButton("ToggleCamera");
    Frames(1);
    ASSERT_TRUE(view->thirdPersonActive);
    EXPECT_TRUE(view->tpState);
    EXPECT_FLOAT_EQ(view->zoomDistance, 6.5f);
    // The first frame starts at 0.45 and already eases by 9 x the smoothed frame time.
    const float sdt = engine.time.smoothDeltaTime;
    // With a smoothed frame time of 1/60 the step is 0.15 of the 6.05 gap, which gives about 1.36.
    EXPECT_NEAR(view->smoothedDistance, 0.45f + (6.5f - 0.45f) * 9 * sdt, 1e-4f);
    EXPECT_FALSE(rig.sway->enabled());
    EXPECT_TRUE(rig.look->thirdPerson);
    Frames(120);
    EXPECT_NEAR(view->smoothedDistance, 6.5f, 1e-3f);
    EXPECT_TRUE(view->thirdPersonActive);  // the release of a press in first person does not switch back
    // The camera stands behind the player at about that distance.
    const float behind = glm::distance(rig.mainCamera->transform.position(), view->camPos);
    EXPECT_NEAR(behind, 6.5f, 0.4f);
    EXPECT_LT(rig.mainCamera->transform.position().z, -5);
}

TEST_F(CameraControlTest, EnteringThirdPersonWhileSprintingStartsAtPointThree) {
    Build();
    engine.input.SetButton("Sprint", true);
    engine.input.SetAxis("Vertical", 1);
    Frames(10);
    // The sprint has to be running before the tap, or the entry would start from the ordinary
    // 0.45.
    ASSERT_TRUE(rig.movement->sprintActive);
    engine.input.TapButton("ToggleCamera");
    Frames(1);
    EXPECT_NEAR(view->smoothedDistance, 0.3f + (6.5f - 0.3f) * 9 * engine.time.smoothDeltaTime, 1e-4f);
}

struct SightCase {
    const char* name;
    const char* tag;  // of the box behind the player; null: no box
    bool pulls;
};

// Joins the rig fixture to the tag parameter, so each tag is tried in a scene of its own.
class LineOfSightTags : public CameraControlTest, public ::testing::WithParamInterface<SightCase> {};

TEST_P(LineOfSightTags, OnlyUntaggedObstaclesPullTheCameraIn) {
    Build();
    if (GetParam().tag) Box("Obstacle", {0, 1.5f, -3}, {4, 4, 0.4f}, Layers::Environment, GetParam().tag);
    Frames(1);
    // Set after the last frame, so no update comes between it and the call. The view is still in
    // first person here; the correction is measured against this value.
    view->zoomDistance = 6.5f;
    const Vec3 from{0, 2, 0};
    const float correction = view->AdjustLineOfSight(from, Vec3{0, 0, -1});
    if (GetParam().pulls) {
        // The sphere (0.3) meets the face at 2.8 m: 2.5 - 6.5 - 0.5.
        EXPECT_NEAR(correction, 2.5f - 6.5f - 0.5f, 1e-3f);
    } else {
        EXPECT_FLOAT_EQ(correction, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Tags, LineOfSightTags,
                         ::testing::Values(SightCase{"Untagged", "Untagged", true},
                                           SightCase{"Usable", "Usable", false},
                                           SightCase{"NoHitMark", "NoHitMark", false},
                                           SightCase{"NothingThere", nullptr, false}),
                         [](const ::testing::TestParamInfo<SightCase>& info) { return info.param.name; });

TEST_F(CameraControlTest, AWallBehindThePlayerBringsTheThirdPersonCameraInFrontOfIt) {
    Build();
    Box("Wall", {0, 2, -3.2f}, {10, 6, 0.4f});  // its face at z = -3
    Toggle();
    Frames(120);
    const Vec3 p = rig.mainCamera->transform.position();
    EXPECT_GT(p.z, -3);
    // The upper bound matters as well: a camera pulled right into the player would also be in
    // front of the wall.
    EXPECT_LT(p.z, -1);
}

TEST_F(CameraControlTest, TheWheelZoomsWhileOrbitingInStepsOfFiveWithinItsLimits) {
    Build();
    engine.input.SetButton("ToggleCamera", true);  // held: in at once, orbiting after 0.2 s
    Frames(20);
    ASSERT_TRUE(view->rotating);
    EXPECT_FLOAT_EQ(view->zoomDistance, 6.5f);
    engine.input.SetAxis("Mouse ScrollWheel", 1);
    Frames(1);
    // One notch takes 5 off 6.5. The next would reach -3.5 and stops at 1.45, and three notches
    // back would reach 16.45 and stop at 10.
    EXPECT_FLOAT_EQ(view->zoomDistance, 1.5f);
    engine.input.SetAxis("Mouse ScrollWheel", 1);
    Frames(1);
    EXPECT_FLOAT_EQ(view->zoomDistance, 1.45f);
    engine.input.SetAxis("Mouse ScrollWheel", -3);
    Frames(1);
    EXPECT_FLOAT_EQ(view->zoomDistance, 10);
    engine.input.SetButton("ToggleCamera", false);
    Frames(1);
    EXPECT_FALSE(view->rotating);
    // If the wheel still counted, this notch would bring 10 down to 5, so the check below cannot
    // pass by resting on a limit.
    engine.input.SetAxis("Mouse ScrollWheel", 1);
    Frames(1);
    EXPECT_FLOAT_EQ(view->zoomDistance, 10);  // not orbiting: the wheel does nothing
}

TEST_F(CameraControlTest, ATapInThirdPersonEasesBackIntoFirstPerson) {
    Build();
    Toggle();
    Frames(60);
    // A yaw other than zero shows whether the view direction survives the return to first person.
    rig.look->yaw = 30;
    Frames(1);
    Toggle();
    EXPECT_TRUE(view->tpSwitching);
    int frames = 0;
    // The frame limit turns a switch that never ends into a failed check instead of an endless
    // loop.
    while (view->thirdPersonActive && frames < 120) {
        Frames(1);
        ++frames;
    }
    EXPECT_FALSE(view->thirdPersonActive);
    EXPECT_GT(frames, 3);  // eased, not at once
    EXPECT_FALSE(view->tpSwitching);
    EXPECT_FLOAT_EQ(view->smoothedDistance, 0);
    // The hand-back of sway and mouse look is checked one frame after the third person ends.
    Frames(1);
    EXPECT_FALSE(view->tpState);
    EXPECT_TRUE(rig.sway->enabled());
    EXPECT_FLOAT_EQ(rig.sway->localSide, 0);
    EXPECT_FALSE(rig.look->thirdPerson);
    EXPECT_NEAR(rig.look->yaw, view->horizontal, 1e-3f);
    EXPECT_NEAR(rig.look->yaw, 30, 1);
}

TEST_F(CameraControlTest, AScopeThatNeedsFirstPersonTakesItWhileAimingAndGivesItBack) {
    WeaponStats sniper = Precise(6);
    sniper.zoomForcesFirstPerson = true;
    Build({0, 1.02f, 0}, {sniper, Precise(2)}, 6);
    Toggle();
    Frames(30);
    engine.input.TapButton("Aim");
    Frames(1);
    ASSERT_TRUE(rig.controller->zoomed);
    // The scope takes first person within the frame of the tap, without the easing of an ordinary
    // switch; tpScopeState marks that third person is owed back.
    EXPECT_FALSE(view->thirdPersonActive);
    EXPECT_TRUE(view->tpScopeState);
    Frames(1);
    EXPECT_FALSE(view->tpState);
    engine.input.TapButton("Aim");
    Frames(1);
    EXPECT_FALSE(rig.controller->zoomed);
    EXPECT_TRUE(view->thirdPersonActive);
    EXPECT_FALSE(view->tpScopeState);
}

TEST_F(CameraControlTest, AimingWithAnOrdinaryScopeInThirdPersonZoomsToTheShoulder) {
    Build();
    Toggle();
    Frames(30);
    engine.input.TapButton("Aim");
    Frames(1);
    EXPECT_TRUE(view->thirdPersonActive);
    EXPECT_FLOAT_EQ(view->zoomDistance, view->minZoom);
    // The distance from before aiming is kept here, and the second tap restores it.
    EXPECT_FLOAT_EQ(view->previousZoomDist, 6.5f);
    engine.input.TapButton("Aim");
    Frames(1);
    EXPECT_FLOAT_EQ(view->zoomDistance, 6.5f);
}

TEST_F(CameraControlTest, AnIdlePlayerIsOrbitedAndAMovingOneIsFollowed) {
    Build();
    Toggle();
    Frames(10);
    EXPECT_TRUE(rig.look->idleOrbit);
    EXPECT_TRUE(view->idleRotating);
    engine.input.SetAxis("Vertical", 1);
    Frames(2);
    EXPECT_FALSE(rig.look->idleOrbit);
    EXPECT_TRUE(view->angleState);
    EXPECT_EQ(rig.mainCamera->transform.localPosition(), Vec3(0, 0, 0));  // the pivot carries it
}

TEST_F(CameraControlTest, TheRollReturnsAtThirtyTwoDuringTheFirstSecondAndAtItsOwnSpeedAfter) {
    Build();
    EXPECT_FLOAT_EQ(view->returnSpeedAmt, 32);
    // Together with the two frames of Build this runs past the first second.
    Frames(60);
    EXPECT_FLOAT_EQ(view->returnSpeedAmt, rig.sights->rollReturnSpeed);
    // Set by hand, as the scene has no water.
    view->viewUnderwater = true;
    Frames(1);
    EXPECT_FLOAT_EQ(view->returnSpeedAmt, rig.sights->rollReturnSpeedUnderwater);
}

TEST_F(CameraControlTest, ALandingDipsTheWeaponAndComesBack) {
    // Starting at height 4 instead of 1.02 gives the player a fall to land from.
    Build({0, 4, 0});
    std::vector<float> dip;  // landValue through the landing window
    bool dipped = false;
    for (int i = 0; i < 90; ++i) {
        Frames(1);
        // Zeros are left out, so positions in the list count frames of the landing window and not
        // of the fall.
        if (view->landValue != 0) dip.push_back(view->landValue);
        if (rig.sights->jumpDip < 0) dipped = true;
    }
    EXPECT_TRUE(rig.movement->grounded);
    ASSERT_FALSE(dip.empty());
    const auto lowest = std::min_element(dip.begin(), dip.end());
    EXPECT_LT(*lowest, -0.1f);
    // Down for the first half of the window, back up for the second.
    EXPECT_GT(lowest - dip.begin(), 5);
    EXPECT_GT(dip.end() - lowest, 5);
    // Both sides are negative: with a lowest value of -0.2 the last one must lie above -0.05, most
    // of the way back.
    EXPECT_GT(dip.back(), *lowest * 0.25f);
    EXPECT_TRUE(dipped);
    EXPECT_FLOAT_EQ(view->landValue, 0);
    EXPECT_FLOAT_EQ(rig.sights->jumpDip, 0);
}

TEST_F(CameraControlTest, TheViewIsFrozenWhileTheGameStandsStill) {
    Build();
    Toggle();
    Frames(30);
    // Stopped only after the third-person view is up, so there is a distance and a pose that stray
    // input could disturb.
    engine.time.timeScale = 0;
    const Vec3 camera = rig.mainCamera->transform.position();
    const Quat cameraTurn = rig.mainCamera->transform.rotation();
    const Vec3 pivot = rig.pivot->transform.position();
    const float distance = view->smoothedDistance, land = view->landValue, yaw = rig.look->yaw;
    for (int i = 0; i < 30; ++i) {
        engine.input.SetAxis("Mouse X", 5);
        engine.input.SetAxis("Vertical", 1);
        engine.input.TapButton("ToggleCamera");
        engine.input.SetAxis("Mouse ScrollWheel", 1);
        Frames(1);
    }
    // Compared exactly, without a tolerance, since not even a small drift is allowed over the
    // thirty frames.
    EXPECT_EQ(rig.mainCamera->transform.position(), camera);
    EXPECT_EQ(rig.mainCamera->transform.rotation(), cameraTurn);
    EXPECT_EQ(rig.pivot->transform.position(), pivot);
    EXPECT_FLOAT_EQ(view->smoothedDistance, distance);
    EXPECT_FLOAT_EQ(view->landValue, land);
    EXPECT_FLOAT_EQ(rig.look->yaw, yaw);
    EXPECT_TRUE(view->thirdPersonActive);
    engine.time.timeScale = 1;
    engine.input.SetAxis("Vertical", 0);
    Frames(2);
    // Movement after the restart shows that the equalities above came from the pause and not from
    // a rig that never moves.
    EXPECT_NE(rig.mainCamera->transform.position(), camera);
}

TEST_F(CameraControlTest, AnIncompleteRigSaysWhatIsMissingOnceAndStandsStill) {
    Debug::LogCapture log;
    GameObject* lonely = engine.CreateObject("Main Camera");
    lonely->tag = "MainCamera";
    auto* rigless = lonely->AddComponent<CameraControl>();
    // Several frames, so that a message repeated on every update would be counted more than once.
    Frames(3);
    EXPECT_EQ(
        log.Count("CameraControl: the player rig is incomplete (player with controller, body, input and bob; "
                  "a camera pivot parent with mouse look and camera animation); the view stands still"),
        1);
    EXPECT_EQ(rigless->transform().position(), Vec3(0, 0, 0));
}

}  // namespace
}  // namespace velmora::testing
