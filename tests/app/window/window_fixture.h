// The game in a real window (SDL's offscreen driver without a display, X11 under Xvfb), driven
// by synthetic SDL input as a player's mouse and fingers send it, for the front end's tests.
#pragma once

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "app/render/frame_checks.h"
#include "app/render/screen_dump.h"
#include "app/runners/game_host.h"
#include "app/window/frontend.h"
#include "app/world/view.h"
#include "earnings/api_manager.h"
#include "platform/core/log.h"
#include "platform/storage/settings_file.h"
#include "scenes/scenes.h"
#include "services/ad_mob.h"
#include "services/leaderboard_manager.h"
#include "support/temp_dir.h"

namespace velmora::test {

inline constexpr float kFrame = 1.0f / 60;

inline void ResetProcessWideObjects() {
    Apis::ApiManager::ResetForTests();
    AdMob::ResetForTests();
    LeaderboardManager::ResetForTests();
}

class WindowFixture : public ::testing::Test {
  protected:
    WindowFixture() {
        Debug::SetConsoleEnabled(false);
        ResetProcessWideObjects();
        // Screenshots go where VELMORA_SCREENSHOT_DIR says, else beside the test's data.
        const char* dir = std::getenv("VELMORA_SCREENSHOT_DIR");
        shots = dir && *dir ? std::filesystem::path(dir) : data.path() / "shots";
    }
    ~WindowFixture() override {
        if (frontend) frontend->worldView = nullptr;
        world.reset();
        frontend.reset();
        host.reset();
        ResetProcessWideObjects();
        Debug::SetConsoleEnabled(true);
    }

    // Starts the game in a window of `width` x `height` with `coins` in the store, as an earlier
    // run would have left them.
    void Start(int width = 1280, int height = 720, int coins = 0, float dpi = 0) {
        if (coins > 0) OpenSettingsFile(data / "settings.db")->SetInt("Coin", coins);
        app::Options options;
        options.dataDir = data.path().string();
        options.configFile = (data / "no-such.conf").string();
        options.offline = true;
        host = std::make_unique<app::GameHost>(options);
        app::FrontendOptions window;
        window.width = width;
        window.height = height;
        window.dpi = dpi;
        window.safeArea = safeArea;
        std::string error;
        frontend = app::Frontend::Open(engine(), window, &error);
        ASSERT_TRUE(frontend) << "no window: " << error;
        if (drawWorld) {
            world = std::make_unique<app::WorldView>(engine());
            ASSERT_TRUE(world->Init(&error)) << error;
            frontend->worldView = [this](int w, int h) { world->Draw(w, h); };
        }
        host->Boot();
    }

    Engine& engine() { return host->engine(); }
    app::FrontendUi& ui() { return frontend->ui(); }

    // Game frames without drawing (the timed loading screen), then one drawn frame.
    void RunUntilMainMenu() {
        // The menu loads in the background after the timed screen, in real time.
        for (int i = 0; i < 3000 && engine().activeScene().name != scenes::kMainMenuScene; ++i) {
            if (i > 200) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            engine().Frame(kFrame);
        }
        ASSERT_EQ(engine().activeScene().name, scenes::kMainMenuScene);
        Frames(2);
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            frontend->PollEvents();
            frontend->Frame(kFrame);
        }
    }

    // A drawn frame, saved as `name`.png.
    app::FrameImage Shot(const std::string& name) {
        app::FrameImage image;
        frontend->PollEvents();
        frontend->Frame(kFrame, &image);
        std::string error;
        EXPECT_TRUE(app::SavePng(image, shots / (name + ".png"), &error)) << error;
        return image;
    }

    void Push(SDL_Event e) {
        e.common.timestamp = SDL_GetTicks();
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }

    void PushMouse(Uint32 type, Vec2 at) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.windowID = SDL_GetWindowID(frontend->window());
            e.motion.x = static_cast<Sint32>(at.x);
            e.motion.y = static_cast<Sint32>(at.y);
        } else {
            e.button.windowID = SDL_GetWindowID(frontend->window());
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.clicks = 1;
            e.button.x = static_cast<Sint32>(at.x);
            e.button.y = static_cast<Sint32>(at.y);
        }
        Push(e);
    }

    // The widget's rectangle on the frame now on screen.
    PixelRect RectOf(const std::string& name) {
        const app::HitRegion* region = ui().router().Find(name);
        EXPECT_TRUE(region) << name << " is not on the screen:\n" << app::DumpScreen(engine());
        return region ? region->rect : PixelRect{};
    }

    // A click on the widget's centre, as the mouse sends it, then `frames` frames for what it does.
    void Click(const std::string& name, int frames = 3) {
        const Vec2 at = frontend->CanvasToWindow(RectOf(name).center());
        PushMouse(SDL_MOUSEMOTION, at);
        PushMouse(SDL_MOUSEBUTTONDOWN, at);
        PushMouse(SDL_MOUSEBUTTONUP, at);
        Frames(frames);
    }

    void Key(SDL_Scancode code, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = SDL_GetWindowID(frontend->window());
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = code;
        e.key.keysym.sym = SDL_GetKeyFromScancode(code);
        Push(e);
    }

    void TypeText(const char* text) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = SDL_GetWindowID(frontend->window());
        SDL_strlcpy(e.text.text, text, sizeof e.text.text);
        Push(e);
    }

    bool Drawn(const std::string& text) { return ui().FindText(text) != nullptr; }

    // A finger event as SDL sends it, at a point of the canvas.
    void Finger(Uint32 type, SDL_FingerID finger, Vec2 canvas, SDL_TouchID device = 1) {
        int w = 0, h = 0;
        SDL_GetWindowSize(frontend->window(), &w, &h);
        const Vec2 at = frontend->CanvasToWindow(canvas);
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = device;
        e.tfinger.fingerId = finger;
        e.tfinger.x = at.x / static_cast<float>(w);
        e.tfinger.y = at.y / static_cast<float>(h);
        e.tfinger.windowID = SDL_GetWindowID(frontend->window());
        Push(e);
    }
    // The frame's first half: the events in, the controls into Input. What a control fed into
    // the frame (a look's turn) can be read before FinishFrame runs the game and clears it.
    void FeedFrame() {
        frontend->PollEvents();
        ui().BeforeFrame();
    }
    void FinishFrame() {
        engine().Frame(kFrame);
        frontend->Draw();
    }

    // A finger down and up at one point, and `frames` frames for what it does.
    void FingerTap(Vec2 canvas, int frames = 2) {
        Finger(SDL_FINGERDOWN, 40, canvas);
        Finger(SDL_FINGERUP, 40, canvas);
        Frames(frames);
    }

    // From the main menu into mission 1 by taps on the menus' buttons, through its briefing: the
    // mission runs and its touch controls are up.
    void StartMission() {
        RunUntilMainMenu();
        for (const char* button : {"CloseEarnings", "Play", "Select", "Mission1"}) {
            ASSERT_TRUE(frontend->TapWidget(button)) << button << "\n" << app::DumpScreen(engine());
            Frames(3);
        }
        for (int i = 0; i < 3000 && engine().activeScene().name != scenes::kGameplayScene; ++i) {
            engine().Frame(kFrame);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the load runs in the background
        }
        ASSERT_EQ(engine().activeScene().name, scenes::kGameplayScene);
        for (int i = 0; i < 3000 && !frontend->TapWidget("BriefingOK"); ++i) frontend->Frame(kFrame);
        Frames(2);
        ASSERT_TRUE(ui().TouchControlsShown());
    }

    // What the player must see on a picture: something drawn, and each of `texts`.
    void ExpectPicture(const app::FrameImage& image, std::initializer_list<const char*> texts) {
        EXPECT_GT(BrightnessSpread(image), 12.0) << "the picture is (nearly) blank";
        for (const char* t : texts) EXPECT_TRUE(Drawn(t)) << "'" << t << "' is not drawn";
    }

    TempDir data;
    std::filesystem::path shots;
    std::unique_ptr<app::GameHost> host;
    std::unique_ptr<app::Frontend> frontend;
    bool drawWorld = false;  // the world view under the UI, as the game draws it
    SafeArea safeArea;       // the screen's insets in pixels (a notch), as --safe-area gives them
    std::unique_ptr<app::WorldView> world;
};

}  // namespace velmora::test
