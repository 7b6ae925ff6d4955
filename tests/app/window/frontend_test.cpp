// The desktop front end in its window (SDL's offscreen driver without a display, X11 under Xvfb):
// driven by synthetic SDL input through the menus, the shop and the mission select, with
// screenshots checked for what a player must see.
#include "app/window/frontend.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <stb_image.h>

#include "app/render/frame_checks.h"
#include "app/render/screen_dump.h"
#include "app/runners/game_host.h"
#include "app/ui/touch_overlay.h"
#include "app/window/window_fixture.h"
#include "earnings/api_manager.h"
#include "platform/core/log.h"
#include "platform/sdk/ads_local_network.h"
#include "platform/storage/settings_file.h"
#include "platform/ui/button.h"
#include "platform/ui/input_field.h"
#include "scenes/scenes.h"
#include "services/ad_mob.h"
#include "services/leaderboard_manager.h"
#include "shooter/player_controller.h"
#include "shooter/weapon_set.h"
#include "support/temp_dir.h"

namespace velmora {
namespace {

using FrontendTest = test::WindowFixture;
using test::kFrame;

// ctest labels: frontend slow
TEST_F(FrontendTest, APlayerGoesFromTheMenuThroughTheShopToTheMissions) {
    Start(1280, 720, 1000);

    // The timed loading screen, its bar on the way.
    for (int i = 0; i < 60; ++i) engine().Frame(kFrame);
    app::FrameImage loading = Shot("loading");
    ExpectPicture(loading, {"VELMORA"});
    const app::DrawnText* percent = nullptr;
    for (const auto& t : ui().texts())
        if (t.object == "LoadingText") percent = &t;
    ASSERT_TRUE(percent);
    EXPECT_NE(percent->text, "0 %");

    RunUntilMainMenu();
    // A player without an account meets the earnings panel first.
    ExpectPicture(Shot("earnings"), {"EARNINGS", "REGISTER", "ALREADY REGISTERED", "your e-mail address"});
    EXPECT_FALSE(ui().SettingsGearShown());  // the dialog covers the menu's page
    Click("CloseEarnings");
    const app::FrameImage menu = Shot("main_menu");
    ExpectPicture(menu,
                  {"VELMORA", "PLAY", "FREE COINS", "LEADERBOARD", "SOUND", "RATE", "MORE", "EXIT", "1000"});
    // The play button is drawn in the menu's red, the coin in gold.
    const test::MeanColor play = test::MeanColorIn(menu, ui().view(), RectOf("Play"));
    EXPECT_GT(play.r, play.g + 60) << "PLAY is not red";
    EXPECT_TRUE(frontend->ui().SettingsGearShown());

    Click("Play");
    const app::FrameImage shop = Shot("shop");
    ExpectPicture(shop, {"MP5", "SELECT", "HIT AT 15 M", "PER SECOND AT 15 M", "BACK"});
    // The turning weapon model is drawn inside its display.
    EXPECT_GT(test::BrightnessSpread(shop), 12.0);
    const GameObject* model = engine().Find("Canvas/Store/Guns/Weapon4");
    ASSERT_TRUE(model);
    const test::MeanColor inModel = test::MeanColorIn(shop, ui().view(), ScreenRect(*model));
    const test::MeanColor corner = test::MeanColorIn(shop, ui().view(), {{300, 150}, {40, 40}});
    EXPECT_NE(inModel.r + inModel.g + inModel.b, corner.r + corner.g + corner.b);

    Click("Right");
    ExpectPicture(Shot("shop_shotgun"), {"SHOTGUN", "BUY", "600"});
    Click("Buy");
    EXPECT_EQ(engine().settings().GetInt("Gun1"), 1);
    EXPECT_EQ(engine().settings().GetInt("Coin"), 400);
    Frames(1);
    EXPECT_TRUE(Drawn("SELECT"));
    EXPECT_FALSE(Drawn("BUY"));

    Click("Select");
    EXPECT_EQ(engine().settings().GetInt("EquipeItem"), 3);
    const app::FrameImage missions = Shot("missions");
    ExpectPicture(missions, {"CHOOSE A MISSION", "1", "BACK"});
    // Mission 2 is under its lock: the padlock's metal shows and a tap does nothing.
    const PixelRect second = RectOf("Lock");
    const test::MeanColor lockColor =
        test::MeanColorIn(missions, ui().view(), {second.center() - Vec2{8, 0}, {16, 12}});
    EXPECT_GT(lockColor.r, 150) << "no padlock drawn on a locked mission";
    Click("Lock");
    EXPECT_TRUE(engine().Find("Canvas/LevelSelection"));
    EXPECT_EQ(engine().settings().GetInt("Levels"), 0);

    // The mission loads in the background behind its loading screen, then its scene takes over.
    Click("Mission1", 0);
    ExpectPicture(Shot("loading_mission"), {"LOADING MISSION"});
    EXPECT_EQ(engine().settings().GetInt("Levels"), 1);
    // A fresh data folder has no navigation cache yet: the first load builds the mesh.
    for (int i = 0; i < 3000 && engine().activeScene().name != scenes::kGameplayScene; ++i) {
        Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(engine().activeScene().name, scenes::kGameplayScene);
}

// ctest labels: frontend
TEST_F(FrontendTest, AMissionShowsItsHeadsUpDisplayAndTheTouchControlsFeedInput) {
    Start();
    RunUntilMainMenu();
    for (const char* button : {"CloseEarnings", "Play", "Select", "Mission1"}) {
        ASSERT_TRUE(frontend->TapWidget(button)) << button;
        Frames(3);
    }
    for (int i = 0; i < 3000 && engine().activeScene().name != scenes::kGameplayScene; ++i) {
        engine().Frame(kFrame);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the load runs in the background
    }
    ASSERT_EQ(engine().activeScene().name, scenes::kGameplayScene);
    // The briefing types itself out before its OK can be tapped.
    const auto okReady = [&] {
        const GameObject* ok = engine().Find("BriefingOK");
        return ok && ok->GetComponent<Button>()->IsInteractable();
    };
    for (int i = 0; i < 3000 && !okReady(); ++i) engine().Frame(kFrame);
    ASSERT_TRUE(okReady());
    Frames(1);
    EXPECT_TRUE(Drawn("MISSION BRIEFING"));
    EXPECT_FALSE(ui().TouchControlsShown());
    Click("BriefingOK");
    const app::FrameImage hud = Shot("mission");
    ExpectPicture(hud, {"FIRE", "AIM", "JUMP", "CROUCH", "RELOAD", "GRENADE", "USE"});
    ASSERT_TRUE(ui().TouchControlsShown());
    EXPECT_FALSE(ui().router().Find("TouchPause"));  // the heads-up display has its own

    // A thumb on the stick and a finger on FIRE, both through SDL's touch events.
    int w = 0, h = 0;
    SDL_GetWindowSize(frontend->window(), &w, &h);
    auto finger = [&](Uint32 type, SDL_FingerID id, Vec2 canvas) {
        const Vec2 at = frontend->CanvasToWindow(canvas);
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        e.tfinger.x = at.x / static_cast<float>(w);
        e.tfinger.y = at.y / static_cast<float>(h);
        Push(e);
    };
    const app::TouchLayout& layout = ui().touch().layout();
    finger(SDL_FINGERDOWN, 1, layout.stickHome);
    finger(SDL_FINGERMOTION, 1, layout.stickHome + Vec2{0, -layout.stickRadius});
    finger(SDL_FINGERDOWN, 2, RectOf("TouchFire").center());
    Frames(1);
    EXPECT_TRUE(engine().input.GetButton("Fire"));
    EXPECT_FLOAT_EQ(engine().input.GetAxis("Vertical"), 1);
    finger(SDL_FINGERUP, 2, RectOf("TouchFire").center());
    finger(SDL_FINGERUP, 1, layout.stickHome);
    Frames(1);
    EXPECT_FALSE(engine().input.GetButton("Fire"));
    EXPECT_EQ(engine().input.GetAxis("Vertical"), 0);
}

// Keyboard and mouse in a mission: a click gives the view the mouse, Escape pauses and frees it,
// P resumes and the view has it back; a hit flashes red and the health bar drops; the fail panel
// frees the mouse and its buttons take clicks.
// ctest labels: frontend
TEST_F(FrontendTest, InAMissionTheMouseLooksEscapePausesAHitShowsAndTheFailPanelTakesClicks) {
    Start();
    StartMission();
    EXPECT_TRUE(Drawn("Click to aim \u00b7 Esc to pause"));
    Click("TouchLook");
    ASSERT_TRUE(frontend->MouseCaptured());
    EXPECT_FALSE(Drawn("Click to aim \u00b7 Esc to pause"));

    auto* player = engine().FindWithTag("Player")->GetComponent<PlayerController>();
    const Vec3 right = glm::normalize(glm::cross(Vec3{0, 1, 0}, player->ViewForward()));
    player->ApplyDamage(30, player->ViewPosition() + right * 8.0f);
    const app::FrameImage hit = Shot("hit");
    EXPECT_TRUE(Drawn("70"));
    const app::CanvasView& view = ui().view();
    const test::MeanColor edge = test::MeanColorIn(hit, view, {{0, 300}, {40, 120}});
    EXPECT_GT(edge.r, edge.g * 1.6) << "no red flash at the edge of the view";
    const PixelRect marker = RectOf("DamageMarker");
    EXPECT_GT(marker.center().x, 700) << "the marker does not point right, where the hit came from";
    const test::MeanColor wedge = test::MeanColorIn(hit, view, {marker.center() - Vec2{6, 6}, {12, 12}});
    EXPECT_GT(wedge.r, wedge.g * 2);

    Key(SDL_SCANCODE_ESCAPE, true);
    Key(SDL_SCANCODE_ESCAPE, false);
    Frames(2);
    EXPECT_TRUE(engine().Find("Canvas/PausePanel"));
    EXPECT_FALSE(frontend->MouseCaptured());
    ExpectPicture(Shot("paused"), {"PAUSED", "RESUME", "KEYS", "HEALTH KIT", "ESC / P"});
    EXPECT_FALSE(engine().Find("Canvas/ExitPanel"));  // Escape no longer doubles as the back key
    Key(SDL_SCANCODE_P, true);
    Key(SDL_SCANCODE_P, false);
    Frames(2);
    EXPECT_FALSE(engine().Find("Canvas/PausePanel"));
    EXPECT_TRUE(frontend->MouseCaptured()) << "the view does not take the mouse back on resume";

    player->ApplyDamage(500);
    Frames(2);
    ExpectPicture(Shot("failed"), {"MISSION FAILED", "YOU DIED", "RETRY", "HOME"});
    EXPECT_FALSE(frontend->MouseCaptured());
    Click("Home", 5);
    for (int i = 0; i < 3000 && engine().activeScene().name != scenes::kMainMenuScene; ++i) {
        Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(engine().activeScene().name, scenes::kMainMenuScene);
}

// A death is the player's own road out of a mission: the fail panel says why, alone, for a moment
// of real time before its advert covers it.
// ctest labels: frontend slow
TEST_F(FrontendTest, DyingShowsTheReasonBeforeTheAdvert) {
    Start();
    engine().application.internetReachability = NetworkReachability::ReachableViaLocalAreaNetwork;
    StartMission();
    auto* ads = engine().Get<LocalAdNetwork>();
    ASSERT_TRUE(ads);
    ads->CompleteLoadsNow();  // the interstitial is ready
    Frames(2);
    engine().FindWithTag("Player")->GetComponent<PlayerController>()->ApplyDamage(500);
    const auto died = std::chrono::steady_clock::now();
    auto seconds = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - died).count();
    };
    while (seconds() < 1.4) {
        Frames(1);
        ASSERT_TRUE(Drawn("YOU DIED"));
        ASSERT_FALSE(ads->CurrentOverlay()) << "the advert came " << seconds() << " s after the death";
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (int i = 0; i < 200 && !ads->CurrentOverlay(); ++i) {
        Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(ads->CurrentOverlay()) << "no advert after the fail panel";
    EXPECT_GE(seconds(), 1.5);
}

// In a mission the banner takes its strip of the screen: no control and no widget of the heads-up
// display lies under it.
// ctest labels: frontend
TEST_F(FrontendTest, InAMissionTheBannerCoversNoControlOrHeadsUpWidget) {
    Start();
    engine().application.internetReachability =
        NetworkReachability::ReachableViaLocalAreaNetwork;  // adverts load
    StartMission();
    for (int i = 0; i < 600 && !ui().router().Find("Banner"); ++i) Frames(1);
    const app::HitRegion* banner = ui().router().Find("Banner");
    ASSERT_TRUE(banner) << "no banner in the mission";
    const PixelRect strip = banner->rect;
    const Vec2 canvas = ui().view().size;
    int widgets = 0;
    for (const app::HitRegion& r : ui().router().regions()) {
        // The banner itself, the look area under everything and the screen-wide pictures.
        if (r.name == "Banner" || r.name == "TouchLook" || r.rect.size.x >= canvas.x * 0.9f) continue;
        ++widgets;
        const bool overlaps = r.rect.min.x < strip.max().x && strip.min.x < r.rect.max().x &&
                              r.rect.min.y < strip.max().y && strip.min.y < r.rect.max().y;
        EXPECT_FALSE(overlaps) << r.name << " lies under the banner";
    }
    EXPECT_GT(widgets, 10);
    Shot("banner_in_mission");
}

// ctest labels: frontend slow
TEST_F(FrontendTest, TypingFillsTheFocusedFieldAndEscapeIsTheBackKey) {
    Start();
    RunUntilMainMenu();
    Click("EmailInput");
    auto* field = engine().Find("Canvas/CashPanel/EmailInput")->GetComponent<InputField>();
    ASSERT_TRUE(field->isFocused());
    TypeText("me@example.coo");
    Key(SDL_SCANCODE_BACKSPACE, true);
    Key(SDL_SCANCODE_BACKSPACE, false);
    Key(SDL_SCANCODE_W, true);  // typing, not walking
    Key(SDL_SCANCODE_W, false);
    Frames(1);
    EXPECT_EQ(field->text, "me@example.co");
    EXPECT_TRUE(Drawn("me@example.co"));
    EXPECT_EQ(engine().input.GetAxis("Vertical"), 0);
    std::string ended;
    field->onEndEdit.AddListener([&](std::string text) { ended = text; });
    Key(SDL_SCANCODE_RETURN, true);
    Frames(1);
    EXPECT_EQ(ended, "me@example.co");
    EXPECT_FALSE(field->isFocused());

    // Escape reaches the game as the back key: held over two frames it opens the exit dialog.
    Click("CloseEarnings");
    Key(SDL_SCANCODE_ESCAPE, true);
    Frames(3);
    Key(SDL_SCANCODE_ESCAPE, false);
    Frames(1);
    EXPECT_TRUE(Drawn("Leave the game?"));
}

// Mission 7's finish zone: walking into it shows its panel with the earnings line and the save
// button a player can tap.
// ctest labels: frontend
TEST_F(FrontendTest, TheFinishZonesPanelShowsTheEarningsAndItsSaveButton) {
    OpenSettingsFile(data / "settings.db")->SetInt("Levels", 7);
    Start(640, 360);
    engine().LoadScene(scenes::kGameplayScene);
    Frames(2);
    const auto okReady = [&] {
        const GameObject* ok = engine().Find("BriefingOK");
        return ok && ok->GetComponent<Button>()->IsInteractable();
    };
    for (int i = 0; i < 3000 && !okReady(); ++i) engine().Frame(kFrame);
    Frames(1);
    Click("BriefingOK");
    GameObject* zone = engine().Find("FinishZone");
    ASSERT_NE(zone, nullptr);
    engine().FindWithTag("Player")->transform.SetPosition(zone->transform.position());
    for (int i = 0; i < 300 && !engine().Find("Canvas/FinishPanel"); ++i) Frames(1);
    ASSERT_TRUE(engine().Find("Canvas/FinishPanel"));
    Frames(2);
    ExpectPicture(Shot("finish_panel"), {"AREA REACHED", "SAVE EARNINGS", "NEXT", "HOME"});
    EXPECT_TRUE(frontend->TapWidget("SaveEarning"));
}

// ctest labels: frontend
TEST_F(FrontendTest, AWindowOfAnotherShapeIsFilledAndStillTakesTaps) {
    Start(900, 900);
    RunUntilMainMenu();
    Click("CloseEarnings");
    const app::FrameImage image = Shot("square_window");
    ASSERT_EQ(image.width, 900);
    EXPECT_EQ(ui().view().offset, (Vec2{0, 0}));
    EXPECT_NEAR(ui().view().size.y, 1280, 1e-3);
    // The menu's backdrop reaches the top and bottom edges: no black bars.
    for (int y : {2, 897}) {
        const uint8_t* p = image.At(450, y);
        EXPECT_GT(p[0] + p[1] + p[2], 0) << "black at the edge, row " << y;
    }
    Click("Play");
    EXPECT_TRUE(Drawn("SELECT"));
}

// ctest labels: frontend
TEST_F(FrontendTest, FingersOnTheScreenTapLikeTheMouse) {
    Start();
    RunUntilMainMenu();
    const Vec2 at = RectOf("CloseEarnings").center();
    int w = 0, h = 0;
    SDL_GetWindowSize(frontend->window(), &w, &h);
    const Vec2 win = frontend->CanvasToWindow(at);
    for (Uint32 type : {SDL_FINGERDOWN, SDL_FINGERUP}) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = 7;
        e.tfinger.x = win.x / static_cast<float>(w);
        e.tfinger.y = win.y / static_cast<float>(h);
        e.tfinger.windowID = SDL_GetWindowID(frontend->window());
        Push(e);
    }
    Frames(2);
    EXPECT_FALSE(engine().Find("Canvas/CashPanel"));
    EXPECT_TRUE(Drawn("PLAY"));
}

TEST(OpenableLinkTest, OnlyWebAndStoreLinksGoToTheDesktop) {
    struct Case {
        const char* url;
        bool opened;
    };
    for (const Case& c :
         {Case{"https://velmora.example/privacy", true}, Case{"http://velmora.example", true},
          Case{"HTTPS://velmora.example", true}, Case{"market://details?id=com.velmora.missionshooter", true},
          Case{"file:///etc/passwd", false}, Case{"javascript:alert(1)", false}, Case{"https:", false},
          Case{"https://a.example/ --help", false}, Case{"velmora.example", false}, Case{"", false},
          Case{"https://a.example/\n", false}, Case{"ssh://host", false}})
        EXPECT_EQ(app::IsOpenableLink(c.url), c.opened) << c.url;
}

// ctest labels: e2e frontend slow
TEST(FrontendExecutableTest, WritesAScreenshotOfItsLastFrame) {
    test::TempDir data;
    const auto png = data / "menu.png";
    const std::string command =
        std::string(VELMORA_EXE) + " --offline --frames 240 --window 640x360 --data-dir " +
        data.path().string() + " --config " + (data / "none.conf").string() + " --screenshot " +
        png.string() + " > " + (data / "out.txt").string() + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    int w = 0, h = 0, channels = 0;
    unsigned char* pixels = stbi_load(png.string().c_str(), &w, &h, &channels, 4);
    ASSERT_TRUE(pixels) << "not a PNG";
    app::FrameImage image;
    image.width = w;
    image.height = h;
    image.rgba.assign(pixels, pixels + static_cast<size_t>(w) * h * 4);
    stbi_image_free(pixels);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 360);
    EXPECT_GT(test::BrightnessSpread(image), 12.0);
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// A gamepad, as SDL's virtual joystick under the window's own driver.
class GamepadTest : public FrontendTest {
  protected:
    void Plug() {
        // A window of the offscreen driver never has the focus, which SDL's pads otherwise need.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "Test pad";
        index = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(index, 0) << SDL_GetError();
        pad = SDL_JoystickOpen(index);
        ASSERT_TRUE(pad) << SDL_GetError();
        Frames(2);  // the front end hears of it and opens it
    }
    ~GamepadTest() override {
        if (pad) SDL_JoystickClose(pad);
        if (index >= 0) SDL_JoystickDetachVirtual(index);
    }
    void Axis(SDL_GameControllerAxis axis, float value) {
        SDL_JoystickSetVirtualAxis(pad, axis, static_cast<Sint16>(value * 32767));
    }
    void Press(SDL_GameControllerButton button, int frames = 2) {
        SDL_JoystickSetVirtualButton(pad, button, 1);
        Frames(1);
        SDL_JoystickSetVirtualButton(pad, button, 0);
        Frames(frames);
    }
    int index = -1;
    SDL_Joystick* pad = nullptr;
};

TEST_F(GamepadTest, ThePadMovesLooksFiresPausesAndPressesThePanelsButtons) {
    Start();
    StartMission();
    Plug();
    GameObject* camera = engine().FindWithTag("MainCamera");
    const Vec3 facing = camera->transform.forward();
    Axis(SDL_CONTROLLER_AXIS_LEFTY, -1);  // pushed forward
    Axis(SDL_CONTROLLER_AXIS_RIGHTX, 1);  // looking right
    Frames(20);
    EXPECT_GT(engine().input.GetAxis("Vertical"), 0.9f);
    const Vec3 now = camera->transform.forward();
    EXPECT_GT(glm::cross(facing, now).y, 0.2f) << "the view did not turn right";
    Axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
    Axis(SDL_CONTROLLER_AXIS_RIGHTX, 0);
    WeaponBehaviour* gun = engine().FindObjectOfType<WeaponSet>()->CurrentWeaponBehaviour();
    const int rounds = gun->bulletsLeft;
    Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1);
    Frames(20);
    EXPECT_TRUE(engine().input.GetButton("Fire"));
    EXPECT_LT(gun->bulletsLeft, rounds);
    Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
    Frames(2);
    EXPECT_FALSE(engine().input.GetButton("Fire"));

    // Start pauses; over the panel the d-pad moves a focus that A presses, from the settings gear
    // in the dialog's corner down.
    Press(SDL_CONTROLLER_BUTTON_START);
    ASSERT_TRUE(engine().Find("Canvas/PausePanel"));
    Press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    EXPECT_EQ(ui().FocusedName(), "SettingsGear");
    Press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    EXPECT_EQ(ui().FocusedName(), "Resume");
    Press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    EXPECT_EQ(ui().FocusedName(), "SaveEarning");
    Press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    Press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    EXPECT_EQ(ui().FocusedName(), "Home");
    Shot("pad_focus");
    Press(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    Press(SDL_CONTROLLER_BUTTON_DPAD_UP);
    Press(SDL_CONTROLLER_BUTTON_DPAD_UP);
    EXPECT_EQ(ui().FocusedName(), "Resume");
    Press(SDL_CONTROLLER_BUTTON_A);
    EXPECT_FALSE(engine().Find("Canvas/PausePanel"));
}

}  // namespace
}  // namespace velmora
