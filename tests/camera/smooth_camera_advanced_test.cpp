// The follow camera: its bindings, clamped numbers, FocusOn, easing, and the bumper and props.
#include "camera/smooth_camera_advanced.h"

#include <gtest/gtest.h>

#include "camera/camera_bumper.h"
#include "camera/camera_target_props.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"

namespace velmora {
namespace {

// Drives a follow camera through whole engine frames and checks where it goes, how it turns and
// what its clamped offsets hold. Build makes a target and a tagged camera with a bumper; a test
// then sets input, fields or the target, steps the engine and reads the camera back. The camera
// class keeps static state that outlives a test, so the fixture clears it on both sides of each
// one. Expected offsets are worked out from this frame time, so 60 frames count as one second.
constexpr float kFrame = 1.0f / 60;

class SmoothCameraTest : public ::testing::Test {
  protected:
    // Members are built before this body runs, so the engine already exists when the physics world
    // is installed into it.
    SmoothCameraTest() {
        Debug::SetConsoleEnabled(false);
        SmoothCameraAdvanced::ResetStatics();
        world = PhysicsWorld::Install(engine);
    }
    // A destructor's body runs before the members are destroyed, so the statics are cleared while
    // the engine and its camera still exist.
    ~SmoothCameraTest() override {
        SmoothCameraAdvanced::ResetStatics();
        Debug::SetConsoleEnabled(true);
    }

    // A camera with the default bindings and a bumper, and a target at `at`.
    void Build(Vec3 at = {0, 0, 0}, bool withBindings = true) {
        engine.Instantiate([&](Engine& e) {
            targetObject = e.CreateObject("Car");
            targetObject->transform.SetLocalPosition(at);
            GameObject* cameraObject = e.CreateObject("Follow Camera");
            cameraObject->tag = "MainCamera";
            // Starts 3 up and 8 behind, away from the default wanted place 1 up and 3 behind, so
            // an eased move has some way to go.
            cameraObject->transform.SetLocalPosition(at + Vec3{0, 3, -8});
            bumper = cameraObject->AddComponent<CameraBumper>();
            camera = cameraObject->AddComponent<SmoothCameraAdvanced>();
            // Linked by hand; the ignore-list and wall tests read their results through this same
            // bumper.
            camera->bumper = bumper;
            if (withBindings) camera->controls = SmoothCameraAdvanced::DefaultControls();
            return cameraObject;
        });
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(kFrame);
    }

    Engine engine;
    std::shared_ptr<PhysicsWorld> world;
    // The engine creates these objects and the tests do not delete them; the pointers stay null
    // until Build has run.
    GameObject* targetObject = nullptr;
    SmoothCameraAdvanced* camera = nullptr;
    CameraBumper* bumper = nullptr;
};

TEST_F(SmoothCameraTest, DefaultsOfANewCamera) {
    Build({0, 0, 0}, false);
    EXPECT_TRUE(camera->controls.empty());
    EXPECT_EQ(camera->rotationType, SmoothCameraAdvanced::MovementType::SphericalLinearInterpolation);
    EXPECT_EQ(camera->translationType, SmoothCameraAdvanced::MovementType::SphericalLinearInterpolation);
    EXPECT_FLOAT_EQ(camera->distance.current, 3);
    EXPECT_FLOAT_EQ(camera->distance.min, 1);
    EXPECT_FLOAT_EQ(camera->distance.max, 10);
    EXPECT_FLOAT_EQ(camera->height.current, 1);
    EXPECT_FLOAT_EQ(camera->height.max, 5);
    EXPECT_FLOAT_EQ(camera->panX.min, -1);
    EXPECT_FLOAT_EQ(camera->panY.max, 2);
    EXPECT_FLOAT_EQ(camera->damping, 5);
    EXPECT_FLOAT_EQ(camera->rotationDamping, 10);
    // A new camera has no bindings, so a caller has to assign this set, as Build does. The entries
    // are checked by index, which makes their order part of the contract.
    const auto defaults = SmoothCameraAdvanced::DefaultControls();
    ASSERT_EQ(defaults.size(), 5u);
    EXPECT_EQ(defaults[0].target, TargetEnum::Distance);
    EXPECT_FLOAT_EQ(defaults[0].stepSize, 2);
    EXPECT_EQ(defaults[2].target, TargetEnum::PanY);
    EXPECT_FLOAT_EQ(defaults[2].stepSize, 0.5f);
    EXPECT_EQ(defaults[3].keyCode, "LeftArrow");
    EXPECT_FLOAT_EQ(defaults[3].stepSize, -1);
    EXPECT_EQ(defaults[4].keyCode, "RightArrow");
}

TEST_F(SmoothCameraTest, TheInstanceIsFoundOrMadeOnTheMainCamera) {
    Build();
    EXPECT_EQ(SmoothCameraAdvanced::Instance(), camera);
    // Drops the remembered instance, so the next call has to search for the camera again.
    SmoothCameraAdvanced::ResetStatics();
    EXPECT_EQ(SmoothCameraAdvanced::Instance(), camera);  // found among the loaded objects

    // The fixture's engine and its camera still exist, so the null below shows that the lookup
    // goes to the newer engine alone.
    Engine other;
    SmoothCameraAdvanced::ResetStatics();
    EXPECT_EQ(SmoothCameraAdvanced::Instance(), nullptr);  // no main camera in that engine
    GameObject* main = other.CreateObject("Main Camera");
    main->tag = "MainCamera";
    // There was no reset after the null result, so a failed lookup must not be remembered. The
    // tagged object has no camera component yet; this call adds it.
    SmoothCameraAdvanced* made = SmoothCameraAdvanced::Instance();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(&made->gameObject(), main);
    EXPECT_EQ(SmoothCameraAdvanced::CameraTransform(), &main->transform);
}

TEST_F(SmoothCameraTest, ScrollingForwardShortensDistanceAndHeightToOneAndLowersThePanToZero) {
    Build();
    camera->distance.SetCurrent(6);
    camera->height.SetCurrent(3);
    camera->panY.SetCurrent(1.5f);
    engine.input.SetAxis("Mouse ScrollWheel", 0.3f);
    engine.Frame(kFrame);
    // A step is axis times step size times 100 times frame time: 0.3 * 2 * 100 / 60 = 1, so
    // distance goes from 6 to 5. Height loses 0.5 and the pan 0.25.
    EXPECT_NEAR(camera->distance.current, 6 - 0.3f * 2 * 100 * kFrame, 1e-4f);
    EXPECT_NEAR(camera->height.current, 3 - 0.3f * 100 * kFrame, 1e-4f);
    EXPECT_NEAR(camera->panY.current, 1.5f - 0.3f * 0.5f * 100 * kFrame, 1e-4f);
    for (int i = 0; i < 60; ++i) {
        // Set again before each frame, so the result does not depend on an axis value lasting from
        // one frame to the next. Distance needs 5 steps in all to reach its floor, height 4 and
        // the pan 6, so 60 more are ample.
        engine.input.SetAxis("Mouse ScrollWheel", 0.3f);
        engine.Frame(kFrame);
    }
    EXPECT_FLOAT_EQ(camera->distance.current, 1);
    EXPECT_FLOAT_EQ(camera->height.current, 1);
    EXPECT_FLOAT_EQ(camera->panY.current, 0);
    EXPECT_FLOAT_EQ(SmoothCameraAdvanced::RuntimeOffset().y, 0);
}

TEST_F(SmoothCameraTest, AnArrowKeyPansOneUnitASecondUpToTheLimitAndBothTogetherCancel) {
    Build();
    engine.input.SetButton("RightArrow", true);
    Frames(30);
    EXPECT_NEAR(camera->panX.current, 0.5f, 1e-3f);
    // Unclamped, 90 frames would give 1.5. The limit holds the value at 1 and keeps no excess, so
    // 30 frames of the left key bring it straight back to 0.5.
    Frames(60);
    EXPECT_FLOAT_EQ(camera->panX.current, 1);
    engine.input.SetButton("RightArrow", false);
    engine.input.SetButton("LeftArrow", true);
    Frames(30);
    EXPECT_NEAR(camera->panX.current, 0.5f, 1e-3f);
    // At 0.5 the two steps cancel in either order. Order would show at the upper limit: left then
    // right returns to 1, while right then left is clamped first and ends at 1 - 1/60.
    engine.input.SetButton("RightArrow", true);
    Frames(30);
    EXPECT_NEAR(camera->panX.current, 0.5f, 1e-3f);  // left first, then right: no change
    EXPECT_NEAR(SmoothCameraAdvanced::RuntimeOffset().x, 0.5f, 1e-3f);
}

TEST_F(SmoothCameraTest, SeveralBindingsOnOneTargetAddUpAndPivotChangesNothing) {
    Build({0, 0, 0}, false);
    // Two bindings share one key and one target, so their steps add to 3 a second: 15 frames are
    // 0.25 s and raise height from 1 to 1.75, well below its maximum of 5.
    camera->controls = {CameraControl11(TargetEnum::Height, std::string("RightArrow"), 1),
                        CameraControl11(TargetEnum::Height, std::string("RightArrow"), 2),
                        CameraControl11(TargetEnum::Pivot, std::string("RightArrow"), 3)};
    engine.input.SetButton("RightArrow", true);
    Frames(15);
    EXPECT_NEAR(camera->height.current, 1 + 3 * 0.25f, 1e-3f);
    EXPECT_FLOAT_EQ(camera->distance.current, 3);
}

TEST_F(SmoothCameraTest, FocusOnATargetTwoUnitsTallSizesTheOffsets) {
    Build();
    engine.Instantiate([&](Engine&) {
        auto* body = targetObject->AddComponent<BoxCollider>();
        body->SetSize({1.5f, 2, 4});
        // A centre at y 1 with a height of 2 puts the bottom of the box at the object's origin.
        // The look-at offset expected below is the full body height, 2.
        body->SetCenter({0, 1, 0});
        targetObject->AddComponent<CameraTargetProps>();
        return targetObject;
    });
    // Non-zero pans make it visible that FocusOn sets them back to zero.
    camera->panX.SetCurrent(0.7f);
    camera->panY.SetCurrent(1.2f);
    SmoothCameraAdvanced::FocusOn(targetObject);
    EXPECT_FLOAT_EQ(camera->height.current, 2.5f);
    EXPECT_FLOAT_EQ(camera->distance.current, 3);
    EXPECT_FLOAT_EQ(camera->panX.current, 0);
    EXPECT_FLOAT_EQ(camera->panY.current, 0);
    EXPECT_EQ(camera->lookAtOffset, Vec3(0, 2, 0));
    EXPECT_EQ(camera->transform().parent(), &targetObject->transform);
    // Both the target and the camera's own object are on the ignore list, so the bumper's test ray
    // does not stop at either of them.
    EXPECT_TRUE(bumper->IsIgnored(*targetObject));
    EXPECT_TRUE(bumper->IsIgnored(camera->gameObject()));

    // Another target takes the first one's place in the ignore list.
    GameObject* bike = engine.CreateObject("Bike");
    SmoothCameraAdvanced::SetTarget(bike);
    EXPECT_FALSE(bumper->IsIgnored(*targetObject));
    EXPECT_TRUE(bumper->IsIgnored(*bike));
    EXPECT_EQ(SmoothCameraAdvanced::Target(), bike);
}

TEST_F(SmoothCameraTest, FocusOnATargetWithoutPropsKeepsTheOffsets) {
    Build();
    camera->height.SetCurrent(4);
    // The target has no props component, so the offsets are left alone, yet the camera is still
    // parented to it.
    SmoothCameraAdvanced::FocusOn(targetObject);
    EXPECT_FLOAT_EQ(camera->height.current, 4);
    EXPECT_EQ(camera->lookAtOffset, Vec3(0, 0, 0));
    EXPECT_EQ(camera->transform().parent(), &targetObject->transform);
}

TEST_F(SmoothCameraTest, ResetPositionLooksAtTheBodysHeightAgain) {
    Build();
    engine.Instantiate([&](Engine&) {
        auto* body = targetObject->AddComponent<SphereCollider>();
        body->SetRadius(1.5f);
        targetObject->AddComponent<CameraTargetProps>();
        return targetObject;
    });
    SmoothCameraAdvanced::FocusOn(targetObject);
    // Spoils what ResetPosition must restore. A sphere of radius 1.5 is 3 tall, so the offset
    // returns to (0, 3, 0) and the pan to 0, while the distance of 7 survives: this is not a
    // second FocusOn.
    camera->lookAtOffset = {1, 1, 1};
    camera->panX.SetCurrent(0.5f);
    camera->distance.SetCurrent(7);
    SmoothCameraAdvanced::ResetPosition();
    EXPECT_EQ(camera->lookAtOffset, Vec3(0, 3, 0));
    EXPECT_FLOAT_EQ(camera->panX.current, 0);
    EXPECT_FLOAT_EQ(camera->distance.current, 7);
}

TEST_F(SmoothCameraTest, InstantMovesPlaceTheCameraBehindAndAboveLookingAtTheTarget) {
    Build({5, 0, 5}, false);
    targetObject->transform.SetEulerAngles({0, 90, 0});  // facing +X
    // Set directly and not through FocusOn, so the default distance 3 and height 1 stay in force.
    camera->target = targetObject;
    camera->translationType = SmoothCameraAdvanced::MovementType::Instant;
    camera->rotationType = SmoothCameraAdvanced::MovementType::Instant;
    camera->lookAtOffset = {0, 1, 0};
    engine.Frame(kFrame);
    const Vec3 p = camera->transform().position();
    EXPECT_NEAR(p.x, 5 - 3, 1e-4f);  // 3 behind
    EXPECT_NEAR(p.y, 1, 1e-4f);      // 1 up
    EXPECT_NEAR(p.z, 5, 1e-4f);
    const Vec3 toLook = glm::normalize(Vec3{5, 1, 5} - p);
    // The look-at point (5, 1, 5) is level with the camera at (2, 1, 5). A dot product above
    // 0.9999 allows an error of about 0.8 degrees.
    EXPECT_GT(glm::dot(camera->transform().forward(), toLook), 0.9999f);
}

TEST_F(SmoothCameraTest, EasedMovesCloseInAtTheDampingRate) {
    Build({0, 0, 0}, false);
    camera->target = targetObject;
    camera->translationType = SmoothCameraAdvanced::MovementType::LinearInterpolation;
    const Vec3 start = camera->transform().position();
    const Vec3 wanted{0, 1, -3};
    engine.Frame(kFrame);
    // The fraction covered in one frame is 5 / 60, or 1/12: from (0, 3, -8) towards (0, 1, -3)
    // this gives about (0, 2.833, -7.583).
    const float t = kFrame * 5;
    const Vec3 expected = start + (wanted - start) * t;
    EXPECT_NEAR(glm::distance(camera->transform().position(), expected), 0, 1e-4f);
    camera->translationType = SmoothCameraAdvanced::MovementType::SphericalLinearInterpolation;
    Frames(300);
    EXPECT_NEAR(glm::distance(camera->transform().position(), wanted), 0, 1e-3f);
}

TEST_F(SmoothCameraTest, ACameraAlreadyAtItsWantedPlaceDoesNotTurn) {
    Build({0, 0, 0}, false);
    camera->target = targetObject;
    camera->transform().SetPosition({0, 1, -3});
    const Quat odd = Euler(10, 50, 20);
    camera->transform().SetRotation(odd);
    engine.Frame(kFrame);
    // Compared exactly: the rotation has to be left untouched, not merely come out close. Moving
    // the camera half a unit away below is enough to make it turn.
    EXPECT_EQ(camera->transform().rotation(), odd);
    camera->transform().SetPosition({0, 1, -3.5f});
    engine.Frame(kFrame);
    EXPECT_NE(camera->transform().rotation(), odd);
}

TEST_F(SmoothCameraTest, TheBumperKeepsTheCameraOnTheTargetsSideOfAWall) {
    Build({0, 0, 0}, false);
    engine.Instantiate([&](Engine& e) {
        GameObject* wall = e.CreateObject("Wall");
        wall->layer = 10;
        wall->transform.SetLocalPosition({0, 1, -2});
        auto* box = wall->AddComponent<BoxCollider>();
        // Centred at z = -2 and 0.2 thick, the wall stands between the target and the wanted
        // camera place at z = -3.
        box->SetSize({6, 6, 0.2f});
        box->SetStatic(true);
        // The target's own body would stop the test ray at once if it were not ignored.
        auto* body = targetObject->AddComponent<BoxCollider>();
        body->SetSize({1, 1, 1});
        return wall;
    });
    SmoothCameraAdvanced::FocusOn(targetObject);
    camera->translationType = SmoothCameraAdvanced::MovementType::Instant;
    engine.Frame(kFrame);
    const Vec3 p = camera->transform().position();
    EXPECT_GT(p.z, -1.9f);  // in front of the wall's face at z = -1.9
    EXPECT_LT(p.z, -1.4f);  // kept its clearance, no nearer
    // Without the wall the camera goes back out, eased.
    engine.Destroy(engine.Find("Wall"));
    Frames(1);
    // Read one frame after the wall is destroyed; the very next frame must already lower it, and
    // two more seconds bring the camera back to within 0.01 of its place.
    const float pulled = bumper->pulledIn;
    Frames(1);
    EXPECT_LT(bumper->pulledIn, pulled);
    Frames(120);
    EXPECT_NEAR(camera->transform().position().z, -3, 1e-2f);
}

}  // namespace
}  // namespace velmora
