// Touch play in the real mission scene, in a real window, by finger events as SDL sends them:
// every control a player sees is reached by a finger on it, on phone and tablet screens, in both
// hands' layouts; the stick, FIRE, AIM and the look behave as two thumbs expect.
// ctest labels: frontend slow
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "app/ui/touch_overlay.h"
#include "app/window/window_fixture.h"
#include "level/level_manager.h"
#include "platform/sdk/ads_local_network.h"
#include "platform/ui/ui_rect.h"
#include "shooter/mouse_look.h"
#include "shooter/movement_controller.h"
#include "shooter/player_controller.h"

namespace velmora {
namespace {

using test::kFrame;

struct Screen {
    const char* name;
    int width, height;
    float dpi;  // 0: taken as a 6.4-inch phone
};
// What a failing case and the test's name show of it (not its bytes, which hold a pointer).
void PrintTo(const Screen& s, std::ostream* out) {
    *out << s.name << " " << s.width << "x" << s.height;
    if (s.dpi > 0) *out << " at " << s.dpi << " dpi";
}

// The heads-up display's pieces the controls must keep clear of.
constexpr const char* kHudPieces[] = {"HealthKit",   "PauseButton", "EnemyCount",
                                      "GrenadeAmmo", "MiniMap",     "Timer"};

bool CircleMeetsRect(Vec2 centre, float radius, const PixelRect& r) {
    const Vec2 nearest = glm::clamp(centre, r.min, r.max());
    return glm::distance(nearest, centre) < radius;
}

class TouchPlayTest : public test::WindowFixture {
  protected:
    PixelRect Seen(const char* name) {
        GameObject* o = engine().Find(name);
        EXPECT_TRUE(o) << name << " is not on the screen";
        return o ? ScreenRect(*o) : PixelRect{};
    }
    PlayerController& Player() { return *engine().FindObjectOfType<PlayerController>(); }
    const app::TouchLayout& Layout() { return ui().touch().layout(); }
};

class TouchPlayOnScreen : public TouchPlayTest, public ::testing::WithParamInterface<Screen> {};

TEST_P(TouchPlayOnScreen, EveryControlAPlayerSeesIsReachedByAFingerOnIt) {
    const Screen screen = GetParam();
    drawWorld = true;
    Start(screen.width, screen.height, 0, screen.dpi);
    StartMission();
    const float mm = ui().view().unitsPerMm;

    // The world and the controls cover the whole window: no bars at its edges.
    const app::FrameImage image = Shot(std::string("touch_") + screen.name);
    for (Vec2 edge : {Vec2{2, 0.5f}, Vec2{0.5f, 2}, Vec2{-3, 0.5f}, Vec2{0.5f, -3}}) {
        const int x = edge.x > 1   ? static_cast<int>(edge.x)
                      : edge.x < 0 ? image.width + static_cast<int>(edge.x)
                                   : image.width / 2;
        const int y = edge.y > 1   ? static_cast<int>(edge.y)
                      : edge.y < 0 ? image.height + static_cast<int>(edge.y)
                                   : image.height / 2;
        const uint8_t* p = image.At(x, y);
        EXPECT_GT(p[0] + p[1] + p[2], 30) << "black at the edge (" << x << ", " << y << ")";
    }

    // The health kit heals when a finger lands on the "+" a player sees.
    engine().settings().SetInt("Health", 1);
    Player().hitPoints = 50;
    const PixelRect kit = Seen("HealthKit");
    EXPECT_GE(kit.size.x / mm, app::kMinControlMm - 0.01f);
    FingerTap(kit.center());
    EXPECT_EQ(Player().hitPoints, 100);
    EXPECT_EQ(engine().settings().GetInt("Health"), 0);

    // Every part of the pause button pauses, its lower third included.
    const PixelRect pause = Seen("PauseButton");
    EXPECT_GE(pause.size.y / mm, app::kMinControlMm - 0.01f);
    for (Vec2 at : {Vec2{0.5f, 0.5f}, Vec2{0.1f, 0.1f}, Vec2{0.9f, 0.1f}, Vec2{0.1f, 0.9f}, Vec2{0.9f, 0.9f},
                    Vec2{0.5f, 0.8f}}) {
        SCOPED_TRACE("pause at " + std::to_string(at.x) + ", " + std::to_string(at.y));
        FingerTap(pause.min + at * pause.size);
        ASSERT_TRUE(engine().Find("PausePanel")) << app::DumpScreen(engine());
        ASSERT_TRUE(frontend->TapWidget("Resume"));
        Frames(2);
        ASSERT_TRUE(ui().TouchControlsShown());
    }

    for (bool leftHanded : {false, true}) {
        SCOPED_TRACE(leftHanded ? "left-handed" : "right-handed");
        ui().settings().leftHanded = leftHanded;
        Frames(1);
        const app::TouchLayout layout = Layout();
        // Each control is a fingertip or more, keeps clear of the others and of the heads-up
        // display, and lies whole on the screen.
        const PixelRect whole = ui().view().Whole();
        for (size_t i = 0; i < layout.buttons.size(); ++i) {
            const app::TouchButton& b = layout.buttons[i];
            if (!b.sceneButton.empty()) continue;  // the heads-up display shows its own
            SCOPED_TRACE(b.control);
            EXPECT_GE(2 * b.radius / mm, app::kMinControlMm - 0.01f);
            EXPECT_TRUE(whole.Contains(b.centre - Vec2{b.radius, b.radius}) &&
                        whole.Contains(b.centre + Vec2{b.radius, b.radius}));
            for (size_t j = i + 1; j < layout.buttons.size(); ++j) {
                if (!layout.buttons[j].sceneButton.empty()) continue;
                EXPECT_GE(glm::distance(b.centre, layout.buttons[j].centre),
                          b.radius + layout.buttons[j].radius)
                    << "overlaps " << layout.buttons[j].control;
            }
            for (const char* piece : kHudPieces) {
                if (b.sceneButton != piece) {
                    EXPECT_FALSE(CircleMeetsRect(b.centre, b.radius, Seen(piece))) << "covers " << piece;
                }
            }
            // Apart from the others: a costly control (pause, the kit, a grenade) by 9 mm.
            EXPECT_EQ(layout.Crowding(b.control), "");
            // Its label reads at a glance: its letters at least 1.8 mm, inside the button.
            const app::DrawnText* label = nullptr;
            for (const app::DrawnText& t : ui().texts())
                if (t.object == "Touch" + b.control) label = &t;
            ASSERT_TRUE(label);
            EXPECT_GE(label->fontSize / mm, 1.8f);
            EXPECT_LE(label->rect.size.x, 2 * b.radius);

            // A finger on it holds its button, and letting go lets go.
            Finger(SDL_FINGERDOWN, 3, b.centre);
            Frames(1);
            EXPECT_TRUE(engine().input.GetButton(b.button));
            Finger(SDL_FINGERUP, 3, b.centre);
            Frames(1);
            EXPECT_FALSE(engine().input.GetButton(b.button));
        }
        // The stick, where it rests, under the thumb of that hand.
        EXPECT_EQ(layout.stickHome.x < whole.center().x, !leftHanded);
        Finger(SDL_FINGERDOWN, 4, layout.stickHome);
        Finger(SDL_FINGERMOTION, 4, layout.stickHome + Vec2{0, -layout.stickRadius * app::kStickTravel});
        Frames(1);
        EXPECT_NEAR(engine().input.GetAxis("Vertical"), 1, 1e-4);
        Finger(SDL_FINGERUP, 4, layout.stickHome);
        Frames(1);
        EXPECT_EQ(engine().input.GetAxis("Vertical"), 0);
        // The kit's "+" is still the kit's, with the stick's zone or the look area around it.
        EXPECT_EQ(ui().router().TopmostAt(Seen("HealthKit").center())->name, "HealthKit");
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, TouchPlayOnScreen,
                         ::testing::Values(Screen{"phone_19_5x9", 2340, 1080, 0},
                                           Screen{"phone_16x9", 1920, 1080, 0},
                                           Screen{"tablet_4x3", 2048, 1536, 264}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TouchPlayTest, TheStickKeepsItsFingerAndSprintsAtTheRimAndFireLooksAsItSlides) {
    Start(2340, 1080);
    StartMission();
    const app::TouchLayout layout = Layout();
    const float r = layout.stickRadius;
    // Two fingers whose device and finger numbers would once have made the same number.
    Finger(SDL_FINGERDOWN, 1, layout.stickHome, 0);
    Finger(SDL_FINGERMOTION, 1, layout.stickHome + Vec2{0, -r * 0.5f}, 0);
    Finger(SDL_FINGERDOWN, 0, layout.stickHome + Vec2{r * 1.5f, 0}, 31);  // in the stick's zone too
    Frames(1);
    const float forward = engine().input.GetAxis("Vertical");
    EXPECT_GT(forward, 0.3f);
    // The second finger does not take the stick over: it looks.
    Finger(SDL_FINGERMOTION, 0, layout.stickHome + Vec2{r * 1.5f + 40, 0}, 31);
    FeedFrame();
    EXPECT_FLOAT_EQ(engine().input.GetAxis("Vertical"), forward);
    EXPECT_GT(engine().input.GetAxis("Mouse X"), 0);
    FinishFrame();
    // Lifting it leaves the stick to the first.
    Finger(SDL_FINGERUP, 0, layout.stickHome, 31);
    Frames(1);
    EXPECT_FLOAT_EQ(engine().input.GetAxis("Vertical"), forward);

    // Inside the dead zone the stick reads nothing; out past the rim, forward, it sprints.
    Finger(SDL_FINGERMOTION, 1, layout.stickHome + Vec2{r * app::kStickDeadZone * 0.8f, 0}, 0);
    Frames(1);
    EXPECT_EQ(engine().input.GetAxis("Horizontal"), 0);
    EXPECT_EQ(engine().input.GetAxis("Vertical"), 0);
    Finger(SDL_FINGERMOTION, 1, layout.stickHome + Vec2{0, -r * 1.3f}, 0);
    Frames(20);
    EXPECT_TRUE(engine().input.GetButton("Sprint"));
    EXPECT_TRUE(Player().GetComponent<MovementController>()->sprintActive);
    Finger(SDL_FINGERMOTION, 1, layout.stickHome + Vec2{0, -r * 0.6f}, 0);
    Frames(1);
    EXPECT_FALSE(engine().input.GetButton("Sprint"));
    Finger(SDL_FINGERUP, 1, layout.stickHome, 0);
    Frames(1);
    EXPECT_EQ(engine().input.GetAxis("Vertical"), 0);

    // FIRE held and slid: it fires and turns the view with the same thumb.
    const Vec2 fire = layout.Find("Fire")->centre;
    Finger(SDL_FINGERDOWN, 5, fire);
    Finger(SDL_FINGERMOTION, 5, fire + Vec2{-30, 12});
    FeedFrame();
    EXPECT_TRUE(engine().input.GetButton("Fire"));
    EXPECT_LT(engine().input.GetAxis("Mouse X"), 0);
    EXPECT_LT(engine().input.GetAxis("Mouse Y"), 0);
    FinishFrame();
    Finger(SDL_FINGERUP, 5, fire);
    Frames(1);
    EXPECT_FALSE(engine().input.GetButton("Fire"));

    // The second FIRE, on the stick's side, once the player asks for it.
    EXPECT_FALSE(ui().router().Find("TouchFire2"));
    ui().settings().secondFire = true;
    Frames(1);
    const app::TouchButton* second = Layout().Find("Fire2");
    ASSERT_TRUE(second);
    EXPECT_LT(second->centre.x, ui().view().size.x / 2);
    Finger(SDL_FINGERDOWN, 6, second->centre);
    Frames(1);
    EXPECT_TRUE(engine().input.GetButton("Fire"));
    EXPECT_EQ(engine().input.GetAxis("Vertical"), 0) << "the stick's zone took the finger";
    Finger(SDL_FINGERUP, 6, second->centre);
    Frames(1);
}

TEST_F(TouchPlayTest, AimingHeldOrToggledAndTheLookFollowsTheZoom) {
    Start(2340, 1080);
    StartMission();
    auto& settings = ui().settings();
    settings.lookSensitivity = 1;
    settings.aimSensitivity = 0.25f;
    const Vec2 aim = Layout().Find("Aim")->centre;
    const Vec2 open = ui().view().Whole().center() + Vec2{0, -ui().view().size.y * 0.2f};
    auto lookOf = [&](float dx) {
        Finger(SDL_FINGERDOWN, 8, open);
        Finger(SDL_FINGERMOTION, 8, open + Vec2{dx, 0});
        FeedFrame();
        const float x = engine().input.GetAxis("Mouse X");
        FinishFrame();
        Finger(SDL_FINGERUP, 8, open);
        Frames(1);
        return x;
    };
    auto aimLit = [&] {
        for (const app::DrawnText& t : ui().texts())
            if (t.object == "TouchAim") return t.color.r < 0.5f;  // dark ink on the lit face
        return false;
    };
    const float unzoomed = lookOf(20);
    EXPECT_GT(unzoomed, 0);
    EXPECT_FALSE(aimLit());

    // Toggle: a tap zooms in and stays; the look runs at the aim sensitivity; a tap zooms out.
    settings.aimHold = false;
    FingerTap(aim, 20);
    ASSERT_TRUE(Player().zoomed);
    EXPECT_TRUE(aimLit());
    EXPECT_NEAR(lookOf(20), unzoomed * 0.25f, 1e-4);
    FingerTap(aim, 20);
    EXPECT_FALSE(Player().zoomed);

    // Hold: zoomed while the finger stays.
    settings.aimHold = true;
    Finger(SDL_FINGERDOWN, 9, aim);
    Frames(20);
    EXPECT_TRUE(Player().zoomed);
    EXPECT_TRUE(aimLit());
    Finger(SDL_FINGERUP, 9, aim);
    Frames(2);
    EXPECT_FALSE(Player().zoomed);
    EXPECT_FALSE(aimLit());

    // The gentle curve leaves a slow drag as it is and speeds a quick one up.
    settings.lookCurve = app::PlayerSettings::LookCurve::Accelerated;
    EXPECT_NEAR(lookOf(1), unzoomed / 20, unzoomed / 20 * 0.05f);
    EXPECT_GT(lookOf(200), unzoomed * 10 * 1.5f);
}

TEST_F(TouchPlayTest, TheLayoutEditorFromThePausedMissionMovesPinchesAndFadesAControlAtOnce) {
    Start(2340, 1080);
    StartMission();
    const float mm = ui().view().unitsPerMm;
    const app::TouchButton fireBefore = *Layout().Find("Fire");
    auto stored = [&] {
        return app::PlayerSettings::ParseTweaks(
            engine().settings().GetString(app::PlayerSettings::kTouchLayoutKey));
    };

    // Paused, the settings open from the pause panel's gear, the layout from their touch page.
    FingerTap(Seen("PauseButton").center());
    ASSERT_TRUE(engine().Find("PausePanel"));
    for (const char* widget : {"SettingsGear", "TouchControls", "EditLayout"}) {
        ASSERT_EQ(ui().TapWidget(widget), "") << widget;
        Frames(1);
    }
    ASSERT_TRUE(ui().layoutEditor().isOpen());
    ExpectPicture(Shot("layout_editor"), {"TOUCH LAYOUT", "FIRE", "MOVE", "RESET", "LEFT-HANDED", "DONE"});

    // A drag moves FIRE; a second finger pinching out sizes it; each is in the store when let go.
    const Vec2 at = RectOf("EditFire").center();
    Finger(SDL_FINGERDOWN, 1, at);
    Finger(SDL_FINGERMOTION, 1, at + Vec2{4, 4} * mm);
    Finger(SDL_FINGERUP, 1, at + Vec2{4, 4} * mm);
    Frames(1);
    ASSERT_TRUE(stored().count("Fire"));
    EXPECT_NEAR(stored().at("Fire").moveMm.x, 4, 0.01);
    EXPECT_NEAR(stored().at("Fire").moveMm.y, 4, 0.01);
    const Vec2 moved = RectOf("EditFire").center();
    Finger(SDL_FINGERDOWN, 1, moved);
    Finger(SDL_FINGERDOWN, 2, moved + Vec2{-20, 0} * mm);
    Finger(SDL_FINGERMOTION, 2, moved + Vec2{-26, 0} * mm);
    Finger(SDL_FINGERUP, 2, moved + Vec2{-26, 0} * mm);
    Finger(SDL_FINGERUP, 1, moved);
    Frames(1);
    EXPECT_NEAR(stored().at("Fire").scale, 1.3f, 0.01);
    // FIRE is the chosen control: the opacity slider fades it.
    EXPECT_EQ(ui().layoutEditor().selected(), "Fire");
    const PixelRect opacity = RectOf("LayoutOpacity");
    FingerTap(opacity.min + Vec2{0, opacity.size.y / 2});
    EXPECT_NEAR(stored().at("Fire").opacity, app::PlayerSettings::kMinOpacity, 0.01);

    // Back in the mission the controls are as laid out, and FIRE takes a finger where it now is.
    for (const char* widget : {"LayoutDone", "SettingsClose", "Resume"}) {
        ASSERT_EQ(ui().TapWidget(widget), "") << widget;
        Frames(1);
    }
    ASSERT_TRUE(ui().TouchControlsShown());
    const app::TouchButton fire = *Layout().Find("Fire");
    EXPECT_NEAR(fire.centre.x, fireBefore.centre.x + 4 * mm, 0.5f);
    EXPECT_NEAR(fire.centre.y, fireBefore.centre.y + 4 * mm, 0.5f);
    EXPECT_NEAR(fire.radius, fireBefore.radius * 1.3f, 0.5f);
    EXPECT_NEAR(fire.opacity, app::PlayerSettings::kMinOpacity, 0.01);
    Finger(SDL_FINGERDOWN, 3, fire.centre);
    Frames(1);
    EXPECT_TRUE(engine().input.GetButton("Fire"));
    Finger(SDL_FINGERUP, 3, fire.centre);
    Frames(1);

    // The presets: left-handed mirrors the controls and drops the changes; default puts them back.
    FingerTap(Seen("PauseButton").center());
    for (const char* widget : {"SettingsGear", "TouchControls", "EditLayout", "LayoutLeftHanded"}) {
        ASSERT_EQ(ui().TapWidget(widget), "") << widget;
        Frames(1);
    }
    EXPECT_EQ(engine().settings().GetInt(app::PlayerSettings::kLeftHandedKey), 1);
    EXPECT_TRUE(stored().empty());
    EXPECT_LT(RectOf("EditFire").center().x, ui().view().size.x / 2);
    ASSERT_EQ(ui().TapWidget("LayoutDefault"), "");
    Frames(1);
    EXPECT_EQ(engine().settings().GetInt(app::PlayerSettings::kLeftHandedKey), 0);
    EXPECT_NEAR(RectOf("EditFire").center().x, fireBefore.centre.x, 0.5f);
}

// A 6.4-inch phone at 400 dpi: 2340 x 1080 pixels.
constexpr int kPhoneWidth = 2340, kPhoneHeight = 1080;
constexpr float kPhoneDpi = 400;

TEST_F(TouchPlayTest, ANearMissOnTheKitNeverPausesTheFight) {
    Start(kPhoneWidth, kPhoneHeight, 0, kPhoneDpi);
    StartMission();
    const float mm = ui().view().unitsPerMm;
    const Vec2 kit = Seen("HealthKit").center();
    // Taps all round the kit, out to 9 mm from its centre, with one and two fingers at once.
    for (int step = 0; step < 16; ++step) {
        const float angle = static_cast<float>(step) * 3.14159265f / 8;
        for (float reach : {4.0f, 6.5f, 9.0f}) {
            const Vec2 at = kit + Vec2{std::cos(angle), std::sin(angle)} * reach * mm;
            SCOPED_TRACE("tap " + std::to_string(reach) + " mm at " + std::to_string(step * 22.5f) + " deg");
            Finger(SDL_FINGERDOWN, 7, ui().view().Whole().center());  // the other thumb looks meanwhile
            FingerTap(at);
            Finger(SDL_FINGERUP, 7, ui().view().Whole().center());
            Frames(1);
            ASSERT_FALSE(engine().Find("PausePanel")) << "paused by a tap near the kit";
        }
    }
    // Pause is small, at the top, away from every thumb's control.
    const PixelRect pause = Seen("PauseButton");
    EXPECT_LT(pause.center().y, ui().view().size.y * 0.2f);
    EXPECT_GT(glm::distance(pause.center(), kit), 40 * mm);
}

TEST_F(TouchPlayTest, AThumbLandingAnywhereInTheStickZoneMovesNothingUntilItSlides) {
    Start(kPhoneWidth, kPhoneHeight, 0, kPhoneDpi);
    StartMission();
    const app::TouchLayout layout = Layout();
    const PixelRect zone = layout.stickZone;
    const float mm = layout.unitsPerMm;
    // Clear of the side edge, where the phone's back gesture starts.
    EXPECT_GE(zone.min.x / mm, app::kStickEdgeMarginMm - 0.01f);
    auto* body = engine().FindWithTag("Player");
    ASSERT_TRUE(body);
    for (Vec2 at : {Vec2{0.02f, 0.02f}, Vec2{0.02f, 0.98f}, Vec2{0.5f, 0.5f}, Vec2{0.98f, 0.98f},
                    Vec2{0.98f, 0.02f}, Vec2{0.1f, 0.9f}}) {
        const Vec2 thumb = zone.min + at * zone.size;
        SCOPED_TRACE("thumb at " + std::to_string(at.x) + ", " + std::to_string(at.y) + " of the zone");
        ASSERT_EQ(ui().router().TopmostAt(thumb)->name, "TouchStick");
        const Vec3 before = body->transform.position();
        Finger(SDL_FINGERDOWN, 2, thumb);
        for (int i = 0; i < 40; ++i) {
            FeedFrame();
            ASSERT_EQ(engine().input.GetAxis("Horizontal"), 0);
            ASSERT_EQ(engine().input.GetAxis("Vertical"), 0);
            FinishFrame();
        }
        const Vec3 after = body->transform.position();
        EXPECT_LT(glm::length(Vec2{after.x - before.x, after.z - before.z}), 0.01f) << "the player walked";
        EXPECT_NEAR(glm::distance(ui().touch().StickCentre(), thumb), 0, 0.01f)
            << "the stick is not under the thumb";
        // The thumb slides forward: the player walks.
        Finger(SDL_FINGERMOTION, 2, thumb + Vec2{0, -layout.stickRadius * 0.6f});
        Frames(1);
        EXPECT_GT(engine().input.GetAxis("Vertical"), 0.3f);
        Finger(SDL_FINGERUP, 2, thumb + Vec2{0, -layout.stickRadius * 0.6f});
        Frames(1);
        EXPECT_EQ(engine().input.GetAxis("Vertical"), 0);
    }

    // Pushed past the rim and let go, it keeps sprinting ahead until a thumb lands on it again.
    const Vec2 thumb = zone.center();
    Finger(SDL_FINGERDOWN, 3, thumb);
    Finger(SDL_FINGERMOTION, 3, thumb + Vec2{0, -layout.stickRadius * 1.3f});
    Frames(2);
    Finger(SDL_FINGERUP, 3, thumb + Vec2{0, -layout.stickRadius * 1.3f});
    Frames(30);
    EXPECT_TRUE(ui().touch().SprintLocked());
    EXPECT_TRUE(engine().input.GetButton("Sprint"));
    EXPECT_FLOAT_EQ(engine().input.GetAxis("Vertical"), 1);
    FingerTap(thumb);
    EXPECT_FALSE(ui().touch().SprintLocked());
    EXPECT_FALSE(engine().input.GetButton("Sprint"));
    EXPECT_EQ(engine().input.GetAxis("Vertical"), 0);
}

TEST_F(TouchPlayTest, ADragOf45MillimetresTurnsThePlayerRound) {
    Start(kPhoneWidth, kPhoneHeight, 0, kPhoneDpi);
    StartMission();
    const float mm = ui().view().unitsPerMm;
    auto* look = engine().FindObjectOfType<MouseLook>();
    ASSERT_TRUE(look);
    float turned = 0;
    const Vec2 start = ui().view().Whole().center() + Vec2{-4 * mm, -12 * mm};
    ASSERT_EQ(ui().router().TopmostAt(start)->name, "TouchLook");
    Finger(SDL_FINGERDOWN, 5, start);
    Frames(1);
    // What the look is fed each frame, in degrees at the view's sensitivity: the turn the drag
    // asks for, whatever the fight does to the view meanwhile.
    for (int i = 1; i <= 45; ++i) {
        Finger(SDL_FINGERMOTION, 5, start + Vec2{static_cast<float>(i) * mm, 0});
        FeedFrame();
        turned += engine().input.GetAxis("Mouse X") * look->sensitivity;
        FinishFrame();
    }
    Finger(SDL_FINGERUP, 5, start + Vec2{45 * mm, 0});
    Frames(1);
    EXPECT_GE(std::fabs(turned), 179.0f);
    EXPECT_LE(std::fabs(turned), 200.0f);
}

TEST_F(TouchPlayTest, WithANotchEveryPieceOfTheHeadsUpDisplayKeepsToTheSafeArea) {
    safeArea = {90, 0, 90, 40};
    Start(kPhoneWidth, kPhoneHeight, 0, kPhoneDpi);
    StartMission();
    Frames(2);
    const PixelRect safe = ui().view().Safe();
    ASSERT_GT(safe.min.x, 1);
    auto inside = [&](const PixelRect& r) {
        return r.min.x >= safe.min.x - 0.5f && r.min.y >= safe.min.y - 0.5f &&
               r.max().x <= safe.max().x + 0.5f && r.max().y <= safe.max().y + 0.5f;
    };
    for (const char* piece : {"Timer", "MiniMap", "Health", "Ammo", "EnemyCount", "HealthKit", "PauseButton"})
        EXPECT_TRUE(inside(Seen(piece))) << piece << " reaches under the notch";
    for (const app::TouchButton& b : Layout().buttons)
        EXPECT_TRUE(inside({b.centre - Vec2{b.radius, b.radius}, Vec2{2 * b.radius, 2 * b.radius}}))
            << b.control;
    Shot("fight_notch_safe_area");
}

TEST_F(TouchPlayTest, AFingerOnlySessionShowsNoKeyOrClickHints) {
    Start(kPhoneWidth, kPhoneHeight, 0, kPhoneDpi);
    StartMission();
    const Vec2 open = ui().view().Whole().center() + Vec2{0, -ui().view().size.y * 0.2f};
    FingerTap(open);
    Frames(30);
    for (const app::DrawnText& t : ui().texts())
        EXPECT_EQ(t.text.find("Click"), std::string::npos) << "'" << t.text << "' shown to a finger";
    FingerTap(Seen("PauseButton").center());
    ASSERT_TRUE(engine().Find("PausePanel"));
    EXPECT_FALSE(Drawn("ESC / P"));
    EXPECT_FALSE(Drawn("KEYS"));
    // The keys come back to the list once the keyboard plays.
    Key(SDL_SCANCODE_LCTRL, true);
    Key(SDL_SCANCODE_LCTRL, false);
    Frames(2);
    EXPECT_TRUE(Drawn("ESC / P"));
}

TEST_F(TouchPlayTest, AStoredLayoutWithControlsOnTopOfEachOtherIsMendedOnLoad) {
    // FIRE dragged onto RELOAD and CROUCH onto the kit by an earlier version, and JUMP far off the
    // screen: stored like that.
    {
        auto store = OpenSettingsFile(data / "settings.db");
        std::map<std::string, app::PlayerSettings::ControlTweak, std::less<>> tweaks;
        tweaks["Fire"].moveMm = {-22, -4};
        tweaks["Crouch"].moveMm = {36, 0};
        tweaks["Jump"].moveMm = {120, 0};
        store->SetString(app::PlayerSettings::kTouchLayoutKey, app::PlayerSettings::FormatTweaks(tweaks));
    }
    Start(kPhoneWidth, kPhoneHeight, 0, kPhoneDpi);
    StartMission();
    const app::TouchLayout layout = Layout();
    for (const app::TouchButton& b : layout.buttons) EXPECT_EQ(layout.Crowding(b.control), "") << b.control;
    EXPECT_EQ(layout.Find("Fire")->centre, layout.Find("Fire")->home);
    EXPECT_EQ(layout.Find("Crouch")->centre, layout.Find("Crouch")->home);
    // What a finger on RELOAD and on the kit reaches is RELOAD and the kit.
    EXPECT_EQ(ui().router().TopmostAt(layout.Find("Reload")->centre)->name, "TouchReload");
    EXPECT_EQ(ui().router().TopmostAt(Seen("HealthKit").center())->name, "HealthKit");
}

TEST_F(TouchPlayTest, TheEditorRefusesAnOverlapKeepsWhatIsShownMirrorsAndCancels) {
    Start(kPhoneWidth, kPhoneHeight, 0, kPhoneDpi);
    StartMission();
    const float mm = ui().view().unitsPerMm;
    auto stored = [&] {
        return app::PlayerSettings::ParseTweaks(
            engine().settings().GetString(app::PlayerSettings::kTouchLayoutKey));
    };
    FingerTap(Seen("PauseButton").center());
    for (const char* widget : {"SettingsGear", "TouchControls", "EditLayout"}) {
        ASSERT_EQ(ui().TapWidget(widget), "") << widget;
        Frames(1);
    }
    ASSERT_TRUE(ui().layoutEditor().isOpen());
    // The whole heads-up display is shown while editing, the kit among the controls.
    EXPECT_TRUE(ui().router().Find("EditHealthKit"));
    for (const char* piece : {"EditHudMiniMap", "EditHudHealth", "EditHudAmmo"}) {
        bool shown = false;
        for (const app::DrawnText& t : ui().texts()) shown = shown || t.object == piece;
        EXPECT_TRUE(shown) << piece;
    }
    ExpectPicture(Shot("layout_editor_phone"), {"TOUCH LAYOUT", "FIRE", "MOVE", "+", "CANCEL"});

    // FIRE let go on RELOAD: refused, nothing stored, FIRE where it was.
    const Vec2 fire = RectOf("EditFire").center();
    const Vec2 reload = RectOf("EditReload").center();
    Finger(SDL_FINGERDOWN, 1, fire);
    Finger(SDL_FINGERMOTION, 1, reload);
    Finger(SDL_FINGERUP, 1, reload);
    Frames(1);
    EXPECT_FALSE(stored().count("Fire"));
    EXPECT_EQ(ui().layoutEditor().refusal(), "TOO CLOSE TO ANOTHER CONTROL");
    EXPECT_NEAR(glm::distance(RectOf("EditFire").center(), fire), 0, 0.5f);

    // The stick pushed 200 mm off the screen's edge comes to rest at the edge, and so is stored.
    const Vec2 stick = RectOf("EditStick").center();
    Finger(SDL_FINGERDOWN, 2, stick);
    Finger(SDL_FINGERMOTION, 2, stick + Vec2{-200, 0} * mm);
    Finger(SDL_FINGERUP, 2, stick + Vec2{-200, 0} * mm);
    Frames(1);
    ASSERT_TRUE(stored().count("Stick"));
    const float shownMove = (RectOf("EditStick").center().x - stick.x) / mm;
    EXPECT_NEAR(stored().at("Stick").moveMm.x, shownMove, 0.05f);
    EXPECT_GT(stored().at("Stick").moveMm.x, -20);

    // Left-handed mirrors the player's own move with the layout.
    ui().settings().leftHanded = true;
    Frames(1);
    const float w = ui().view().size.x;
    EXPECT_NEAR(RectOf("EditStick").center().x, w - (stick.x + shownMove * mm), 0.5f);

    // CANCEL: the layout as it was when the editor opened.
    ASSERT_EQ(ui().TapWidget("LayoutCancel"), "");
    Frames(1);
    EXPECT_FALSE(ui().layoutEditor().isOpen());
    EXPECT_TRUE(stored().empty());
    EXPECT_EQ(engine().settings().GetInt(app::PlayerSettings::kLeftHandedKey), 0);
}

// The fight, pause, settings and the layout editor on a 6.4-inch phone at 400 dpi, with and
// without a notch, as a thumb reaches them: the pictures of the README.
class PhoneScreens : public TouchPlayTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PhoneScreens, TheFightPauseSettingsAndEditorAsAThumbReachesThem) {
    const bool notch = GetParam();
    const std::string suffix = notch ? "_notch" : "";
    if (notch) safeArea = {90, 0, 90, 40};
    drawWorld = true;
    Start(kPhoneWidth, kPhoneHeight, 0, kPhoneDpi);
    StartMission();
    FingerTap(ui().view().Whole().center() + Vec2{0, -ui().view().size.y * 0.2f});  // a finger plays
    Frames(20);
    ExpectPicture(Shot("phone_fight" + suffix), {"FIRE", "AIM", "RELOAD", "SWAP", "+"});
    FingerTap(Seen("PauseButton").center());
    ASSERT_TRUE(engine().Find("PausePanel"));
    ExpectPicture(Shot("phone_pause" + suffix), {"PAUSED", "RESUME"});
    FingerTap(RectOf("SettingsGear").center());
    ASSERT_TRUE(ui().settingsPanel().isOpen());
    ExpectPicture(Shot("phone_settings" + suffix), {"DONE"});
    FingerTap(RectOf("TouchControls").center());
    FingerTap(RectOf("EditLayout").center());
    ASSERT_TRUE(ui().layoutEditor().isOpen());
    ExpectPicture(Shot("phone_layout_editor" + suffix), {"TOUCH LAYOUT", "MOVE", "CANCEL", "DONE"});
}

// Every widget a finger can tap on each screen a player walks through, on a 6.4-inch phone at
// 400 dpi: a fingertip wide and tall, and none over another, as the router hits them.
TEST_F(TouchPlayTest, EveryTappableWidgetOfTheMenusAndPanelsIsAFingertipAcross) {
    Start(kPhoneWidth, kPhoneHeight, 0, kPhoneDpi);
    engine().application.internetReachability = NetworkReachability::ReachableViaLocalAreaNetwork;  // adverts
    RunUntilMainMenu();
    const auto expectTappable = [&](const std::string& screen) {
        SCOPED_TRACE(screen);
        const float least = app::kMinTapMm * ui().view().unitsPerMm - 0.01f;
        std::vector<const app::HitRegion*> reached;
        for (const app::HitRegion& r : ui().router().regions()) {
            // The fight's own controls have their sizes and gaps tested above; an advert's banner is
            // the ad network's, in its own size, and no control of the game.
            if (!r.interactable || !r.handler || r.name.rfind("Touch", 0) == 0 || r.name == "Banner")
                continue;
            const app::HitRegion* top = ui().router().TopmostAt(r.rect.center());
            if (top && top->key == r.key) reached.push_back(&r);
        }
        EXPECT_FALSE(reached.empty()) << "nothing to tap";
        for (size_t i = 0; i < reached.size(); ++i) {
            const app::HitRegion& a = *reached[i];
            EXPECT_GE(a.rect.size.x, least)
                << a.name << " is " << a.rect.size.x / ui().view().unitsPerMm << " mm wide";
            EXPECT_GE(a.rect.size.y, least)
                << a.name << " is " << a.rect.size.y / ui().view().unitsPerMm << " mm tall";
            for (size_t j = i + 1; j < reached.size(); ++j) {
                if (reached[j]->key == a.key) continue;  // a button's picture and its face
                EXPECT_FALSE(a.rect.Overlaps(reached[j]->rect)) << a.name << " overlaps " << reached[j]->name;
            }
        }
    };
    expectTappable("the earnings panel");
    const auto tap = [&](const char* button) {
        ASSERT_EQ(ui().TapWidget(button), "") << button << "\n" << app::DumpScreen(engine());
        Frames(3);
    };
    tap("CloseEarnings");
    expectTappable("the main menu");
    tap("Exit");
    ASSERT_TRUE(engine().Find("ExitPanel")->activeInHierarchy());
    expectTappable("the exit dialog");
    tap("ExitNo");
    tap("Play");
    expectTappable("the shop");
    tap("Select");
    expectTappable("the mission select");
    tap("Mission1");
    for (int i = 0; i < 3000 && engine().activeScene().name != scenes::kGameplayScene; ++i) {
        engine().Frame(kFrame);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the load runs in the background
    }
    ASSERT_EQ(engine().activeScene().name, scenes::kGameplayScene);
    for (int i = 0; i < 3000 && ui().WhyNotTappable("BriefingOK") != ""; ++i) Frames(1);
    expectTappable("the briefing");
    tap("BriefingOK");
    expectTappable("the fight");
    // Pausing shows an interstitial, once one has loaded, over the pause panel.
    auto* ads = engine().Get<LocalAdNetwork>();
    ASSERT_TRUE(ads);
    ads->CompleteLoadsNow();
    Frames(2);
    FingerTap(Seen("PauseButton").center());
    ASSERT_TRUE(engine().Find("PausePanel"));
    ASSERT_TRUE(ads->CurrentOverlay());
    expectTappable("the advert");
    tap("AdClose");
    ASSERT_FALSE(ads->CurrentOverlay());
    expectTappable("the pause panel");
    tap("Resume");

    Player().ApplyDamage(500);
    Frames(2);
    ASSERT_TRUE(Drawn("YOU DIED"));
    expectTappable("the fail panel");
}

INSTANTIATE_TEST_SUITE_P(Notch, PhoneScreens, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "WithNotch" : "Plain"); });

}  // namespace
}  // namespace velmora
