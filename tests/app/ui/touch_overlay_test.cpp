// The in-mission touch controls: shown with their canvas, and what each finger does to Input.
#include "app/ui/touch_overlay.h"

#include <gtest/gtest.h>

#include "app/ui/ui_fixture.h"
#include "shooter/player_controller.h"

namespace velmora {
namespace {

class TouchOverlayTest : public test::UiFixture {
  protected:
    // The touch controls' panel, as the gameplay scene has it under its heads-up display.
    void ShowControls() {
        controls = scenes::UiObject(engine, canvas, std::string(app::kTouchControlsObject), {0.5f, 0.5f},
                                    {0, 0}, {1280, 720});
        StartUi();
        ASSERT_TRUE(ui->TouchControlsShown());
    }
    // The controls held now go into Input and the game runs a frame, whose Input the tests read
    // before the frame's end clears its presses; so the frame is split here as the engine runs it.
    void Feed() { ui->BeforeFrame(); }
    void EndFrame() {
        engine.Frame(kFrame);
        Draw();
    }
    Input& input() { return engine.input; }

    GameObject* controls = nullptr;
};

// ctest labels: frontend
TEST_F(TouchOverlayTest, TheControlsShowOnlyWhileTheirCanvasIsActive) {
    StartUi();
    EXPECT_FALSE(ui->TouchControlsShown());
    EXPECT_FALSE(ui->router().Find("TouchFire"));
    ShowControls();
    for (const char* name : {"TouchStick", "TouchLook", "TouchFire", "TouchAim", "TouchJump", "TouchCrouch",
                             "TouchReload", "TouchGrenade", "TouchUse", "TouchPause"})
        EXPECT_TRUE(ui->router().Find(name)) << name;
    EXPECT_TRUE(Drawn("FIRE"));

    // A finger holding fire lets go when the controls go away (a pause panel replaces them).
    ui->router().Down(3, CentreOf("TouchFire"));
    Feed();
    EXPECT_TRUE(input().GetButton("Fire"));
    EndFrame();
    controls->SetActive(false);
    Draw();
    EXPECT_FALSE(ui->TouchControlsShown());
    Feed();
    EXPECT_FALSE(input().GetButton("Fire"));
}

// ctest labels: frontend
TEST_F(TouchOverlayTest, AControlTheSceneShowsAsItsOwnButtonIsLeftToTheScene) {
    ShowControls();
    EXPECT_TRUE(ui->router().Find("TouchPause"));
    int pauses = 0;
    scenes::AddButton(engine, canvas, "PauseButton", "II", {1.0f, 0.0f}, {-40, 100}, {56, 56},
                      [&] { ++pauses; });
    Draw();
    EXPECT_FALSE(ui->router().Find("TouchPause"));
    EXPECT_TRUE(ui->router().Find("TouchFire"));
    Tap("PauseButton");
    EXPECT_EQ(pauses, 1);
}

// ctest labels: frontend
TEST_F(TouchOverlayTest, EachButtonIsHeldWhileAFingerIsOnIt) {
    ShowControls();
    for (const char* button : {"Fire", "Aim", "Jump", "Crouch", "Reload", "Grenade", "Use", "Pause"}) {
        SCOPED_TRACE(button);
        const Vec2 at = CentreOf(std::string("Touch") + button);
        ui->router().Down(5, at);
        Feed();
        EXPECT_TRUE(input().GetButtonDown(button));
        EXPECT_TRUE(input().GetButton(button));
        EndFrame();
        Feed();
        EXPECT_TRUE(input().GetButton(button));
        EXPECT_FALSE(input().GetButtonDown(button));
        EndFrame();
        ui->router().Up(5, at + Vec2{200, 0});  // slid off before letting go: still let go
        Feed();
        EXPECT_FALSE(input().GetButton(button));
        EXPECT_TRUE(input().GetButtonUp(button));
        EndFrame();
    }
}

// ctest labels: frontend
TEST_F(TouchOverlayTest, ATapShorterThanAFrameIsStillSeen) {
    ShowControls();
    Tap(CentreOf("TouchPause"), 8);
    Feed();
    EXPECT_TRUE(input().GetButtonDown("Pause"));
    EndFrame();
    Feed();
    EXPECT_FALSE(input().GetButton("Pause"));
}

// ctest labels: frontend
TEST_F(TouchOverlayTest, TheStickMovesAndTheLookAreaTurnsWithTwoFingersAtOnce) {
    ShowControls();
    const app::TouchLayout& layout = ui->touch().layout();
    // The stick comes to the thumb, wherever it lands in its zone.
    const Vec2 thumb = layout.stickHome + Vec2{40, -20};
    ui->router().Down(1, thumb);
    ui->router().Move(1, thumb + Vec2{layout.stickRadius, 0});  // right, past the travel
    const Vec2 look = layout.lookArea.center();
    ui->router().Down(2, look);
    ui->router().Move(2, look + Vec2{50, -20});  // right and up
    Feed();
    EXPECT_FLOAT_EQ(input().GetAxis("Horizontal"), 1);
    EXPECT_FLOAT_EQ(input().GetAxis("Vertical"), 0);
    EXPECT_NEAR(input().GetAxis("Mouse X"), 50 / layout.unitsPerMm * app::kTouchLookPerMm, 1e-4);
    EXPECT_NEAR(input().GetAxis("Mouse Y"), 20 / layout.unitsPerMm * app::kTouchLookPerMm, 1e-4);
    EndFrame();

    // Half way up: past the dead zone, short of the travel.
    ui->router().Move(1, thumb + Vec2{0, -layout.stickRadius * 0.5f});
    Feed();
    EXPECT_NEAR(input().GetAxis("Horizontal"), 0, 1e-5);
    EXPECT_NEAR(input().GetAxis("Vertical"),
                (0.5f - app::kStickDeadZone) / (app::kStickTravel - app::kStickDeadZone), 1e-4);
    EXPECT_EQ(input().GetAxis("Mouse X"), 0);  // the look finger did not move this frame
    EndFrame();

    ui->router().Up(1, thumb);
    Feed();
    EXPECT_EQ(input().GetAxis("Horizontal"), 0);
    EXPECT_EQ(input().GetAxis("Vertical"), 0);
    EndFrame();
}

// ctest labels: frontend
TEST_F(TouchOverlayTest, SensitivityAimingAndInvertShapeTheLook) {
    struct Case {
        float look, aim;
        bool invert, aiming;
        Vec2 expected;  // per millimetre dragged right and up
    };
    ShowControls();
    // The player's body, zoomed in or not; switched off so that only the case sets its zoom.
    GameObject* body = engine.CreateObject("Player");
    auto* player = body->AddComponent<PlayerController>();
    player->SetEnabled(false);
    const Vec2 at = Vec2{640, 250};  // the open middle of the screen
    for (const Case& c : {Case{1, 0.5f, false, false, {1, 1}}, Case{2, 0.5f, false, false, {2, 2}},
                          Case{1, 0.5f, false, true, {0.5f, 0.5f}}, Case{1, 0.5f, true, false, {1, -1}}}) {
        ui->settings().lookSensitivity = c.look;
        ui->settings().aimSensitivity = c.aim;
        ui->settings().invertLook = c.invert;
        player->zoomed = c.aiming;
        const float mm = ui->view().unitsPerMm;
        ui->router().Down(4, at);
        ui->router().Move(4, at + Vec2{mm, -mm});
        Feed();
        EXPECT_NEAR(input().GetAxis("Mouse X"), app::kTouchLookPerMm * c.expected.x, 1e-4);
        EXPECT_NEAR(input().GetAxis("Mouse Y"), app::kTouchLookPerMm * c.expected.y, 1e-4);
        EndFrame();
        ui->router().Up(4, at);
        Feed();
        EndFrame();
    }
}

// ctest labels: frontend
TEST_F(TouchOverlayTest, TheLeftHandedLayoutIsTheMirrorImage) {
    const app::CanvasView view = app::CanvasView::Fit(2340, 1080);
    app::PlayerSettings settings;
    const app::TouchLayout right = app::TouchOverlay::LayoutFor(view, settings);
    settings.leftHanded = true;
    const app::TouchLayout left = app::TouchOverlay::LayoutFor(view, settings);
    const float w = view.size.x;
    EXPECT_NEAR(left.stickHome.x, w - right.stickHome.x, 1e-3);
    EXPECT_NEAR(left.stickZone.min.x, w - right.stickZone.max().x, 1e-3);
    ASSERT_EQ(left.buttons.size(), right.buttons.size());
    for (size_t i = 0; i < right.buttons.size(); ++i) {
        if (right.buttons[i].control == "Pause") continue;  // stays where the heads-up display has it
        EXPECT_NEAR(left.buttons[i].centre.x, w - right.buttons[i].centre.x, 1e-3)
            << right.buttons[i].control;
    }

    ShowControls();
    ui->settings().leftHanded = true;
    Draw();
    EXPECT_GT(CentreOf("TouchStick").x, 640);
    EXPECT_LT(CentreOf("TouchFire").x, 640);
    // The stick now answers a thumb on the right.
    const app::TouchLayout& shown = ui->touch().layout();
    ui->router().Down(1, shown.stickHome);
    ui->router().Move(1, shown.stickHome + Vec2{-shown.stickRadius, 0});
    Feed();
    EXPECT_FLOAT_EQ(input().GetAxis("Horizontal"), -1);
    EndFrame();
}

TEST(ControlFeedTest, KeysAndButtonsFromSeveralSourcesMerge) {
    Input input;
    app::ControlFeed feed;
    const app::PlayerSettings settings;
    feed.Hold("Fire", app::kMouseSource, true);
    feed.Hold("Fire", app::TouchSource(1), true);
    feed.HoldKey(KeyCode::Space, true);
    feed.SetKeyMove({1, 1});
    feed.SetStick({0.5f, 0});
    feed.Apply(input, settings);
    EXPECT_TRUE(input.GetButtonDown("Fire"));
    EXPECT_TRUE(input.GetKeyDown(KeyCode::Space));
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), 1);  // the sum, kept within -1..1
    EXPECT_FLOAT_EQ(input.GetAxis("Vertical"), 1);
    input.EndFrame();

    feed.Hold("Fire", app::kMouseSource, false);  // the finger still holds it
    feed.Apply(input, settings);
    EXPECT_TRUE(input.GetButton("Fire"));
    input.EndFrame();
    feed.ReleaseTouch();
    feed.Apply(input, settings);
    EXPECT_FALSE(input.GetButton("Fire"));
    EXPECT_TRUE(input.GetKey(KeyCode::Space));  // a key is not a finger
    input.EndFrame();

    feed.SetKeyMove({0, 0});
    feed.SetStick({0, 0});
    feed.Apply(input, settings);
    EXPECT_EQ(input.GetAxis("Horizontal"), 0);
    EXPECT_EQ(input.GetAxis("Vertical"), 0);
}

TEST(ControlFeedTest, LeavesTheAxesAloneWhileNothingMoves) {
    // A game fed by the bot or a test is not overwritten by an idle player.
    Input input;
    app::ControlFeed feed;
    input.SetAxis("Horizontal", 0.7f);
    feed.Apply(input, app::PlayerSettings{}, false);
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), 0.7f);
}

}  // namespace
}  // namespace velmora
