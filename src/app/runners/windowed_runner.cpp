// The windowed frame loop.
#include "app/runners/windowed_runner.h"

#include <algorithm>
#include <iostream>
#include <string>

#include "app/audio/sdl_mixer_backend.h"
#include "app/bot/bot.h"
#include "app/render/screen_dump.h"
#include "app/runners/frame_loop.h"
#include "app/window/frontend.h"
#include "app/window/scripted_presses.h"
#include "app/world/view.h"
#include "platform/core/log.h"
#include "scenes/scenes.h"

namespace velmora::app {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kMenuMusic = "music_menu";
constexpr const char* kFightMusic = "music_fight";

FrontendOptions FrontendOptionsFrom(const Options& options) {
    FrontendOptions frontend;
    frontend.width = options.windowWidth;
    frontend.height = options.windowHeight;
    frontend.fullscreen = options.fullscreen;
    frontend.gles = options.gles;
    frontend.dpi = options.dpi;
    frontend.safeArea = {static_cast<float>(options.safeArea[0]), static_cast<float>(options.safeArea[1]),
                         static_cast<float>(options.safeArea[2]), static_cast<float>(options.safeArea[3])};
    frontend.openLinks = true;
    return frontend;
}

}  // namespace

WindowedRun::WindowedRun(GameHost& host, const Options& options)
    : host_(host), engine_(host.engine()), options_(options) {}

WindowedRun::~WindowedRun() {
    if (frontend_) frontend_->worldView = nullptr;
    world_.reset();  // its GL objects go while the window's context is still there
}

std::unique_ptr<WindowedRun> WindowedRun::Open(GameHost& host, const Options& options) {
    std::unique_ptr<WindowedRun> run(new WindowedRun(host, options));
    if (!run->OpenWindow()) return nullptr;
    host.Boot();
    run->previous_ = Clock::now();
    return run;
}

bool WindowedRun::OpenWindow() {
    std::string error;
    frontend_ = Frontend::Open(engine_, FrontendOptionsFrom(options_), &error);
    if (!frontend_) {
        Debug::LogWarning("No window could be opened (" + error + ")");
        return false;
    }
    FrontendUi& ui = frontend_->ui();
    // The world under the heads-up display; without it the game still plays, on the UI alone.
    world_ = std::make_unique<WorldView>(engine_);
    if (world_->Init(&error)) {
        frontend_->worldView = [this, &ui](int width, int height) {
            world_->SetQuality(ui.settings().quality);
            world_->Draw(width, height);
        };
    } else {
        Debug::LogWarning("No world view (" + error + "); the game shows its panels only");
        world_.reset();
    }
    // The bot plays in the window as it does headless: through the buttons and the controls.
    if (options_.bot) {
        bot_ = std::make_unique<Bot>(engine_, *options_.bot, &ui);
        bot_->onMissionFinished = [this](const MissionResult& result) {
            std::cout << result.Json() << std::endl;
            ++missionsReported_;
        };
    }
    presses_ = std::make_unique<ScriptedPresses>(engine_, ui, options_.actions);
    if (PlayerVolumeBackend* volume = host_.playerVolume()) {
        volume->SetPlayerVolume(ui.settings().soundVolume);
        ui.onSoundVolume = [volume](float v) { volume->SetPlayerVolume(v); };
        mixer_ = dynamic_cast<SdlMixerBackend*>(&volume->inner());
    }
    if (mixer_) {
        mixer_->SetMusicVolume(ui.settings().musicVolume);
        ui.onMusicVolume = [this](float v) { mixer_->SetMusicVolume(v); };
    }
    return true;
}

std::chrono::duration<double> WindowedRun::FrameBudget() const {
    return std::chrono::duration<double>(1.0 / std::max(frontend_->ui().settings().frameRateCap, 1));
}

void WindowedRun::Mix(float wallDt) {
    // The fight's loop in missions, the calm one everywhere else, crossfading between them.
    if (!mixer_) return;
    mixer_->PlayMusic(engine_.activeScene().name == scenes::kGameplayScene ? kFightMusic : kMenuMusic);
    mixer_->UpdateMusic(wallDt);
}

bool WindowedRun::Step() {
    if (engine_.application.QuitRequested()) return false;
    if (options_.frames && engine_.time.frameCount >= *options_.frames) return false;
    frontend_->PollEvents();
    if (frontend_->CloseRequested()) {
        engine_.application.Quit();
        return false;
    }
    // While a background load is prepared no frame runs (the window keeps its last picture and
    // answers its events), and the wait is no game time: the frame in which the game finds the
    // load ready does not depend on how fast the machine or the disk is.
    if (engine_.LoadPending()) {
        const bool ready =
            engine_.AwaitLoads(std::chrono::duration_cast<std::chrono::nanoseconds>(FrameBudget()));
        previous_ = Clock::now();
        if (!ready) return true;
    }
    const auto start = Clock::now();
    // A finished bot leaves its last screen (the mission's end panel) as the last frame.
    if (bot_ && bot_->Finished()) return false;
    const auto thinking = Clock::now();
    if (bot_) bot_->Think();
    const double botMs = std::chrono::duration<double, std::milli>(Clock::now() - thinking).count();
    presses_->BeforeFrame();
    if (presses_->failure()) return false;
    // A player's game runs on the wall clock. The bot's steps one frame of the frame-rate cap
    // at a time, as it does headless: the same seed plays the same game on a slow machine
    // (in slow motion) as on a fast one, and its screenshots show the same moments.
    const float wallDt = std::chrono::duration<float>(start - previous_).count();
    previous_ = start;
    float dt = wallDt;
    if (bot_ || engine_.time.frameCount == 0) dt = static_cast<float>(FrameBudget().count());
    // The bot's frames of play apart from the briefing and the panels around them.
    const std::string scene = bot_ && bot_->Fighting() ? "fight" : engine_.activeScene().name;
    Mix(wallDt);
    frontend_->Frame(dt, options_.screenshot ? &last_ : nullptr);
    presses_->AfterFrame(dt);
    FrameTimes times = frontend_->times();
    times.botMs = bot_ ? botMs : 0;
    stats_.Add(scene, times);
    if (world_) stats_.AddWorld(world_->stats());
    return true;
}

int WindowedRun::End() {
    int code = 0;
    if (const auto& failed = presses_->failure()) {
        std::cout << NotPressableLine(failed->first, failed->second) << "\n";
        code = 3;
    }
    if (bot_ && bot_->Finished() && missionsReported_ == 0) code = 1;  // it found no mission to play
    if (options_.screenshot) {
        std::string error;
        if (last_.width == 0 || !SavePng(last_, *options_.screenshot, &error)) {
            std::cerr << "velmora: no screenshot written: "
                      << (last_.width == 0 ? "no frame was drawn" : error) << "\n";
            code = 1;
        } else {
            // What the picture shows, as text, for the checks made on screenshots.
            std::cout << "velmora: screen in " << *options_.screenshot << ":\n" << DumpScreen(engine_);
        }
    }
    std::cout << "velmora: scene " << engine_.activeScene().name << " after " << engine_.time.frameCount
              << " frames\n";
    if (options_.frameStats) {
        const glm::ivec2 size = frontend_->DrawableSize();
        stats_.Print(std::cout, size.x, size.y, frontend_->ui().settings().frameRateCap);
    }
    return code;
}

std::optional<int> RunWindowed(GameHost& host, const Options& options) {
    std::unique_ptr<WindowedRun> run = WindowedRun::Open(host, options);
    if (!run) return std::nullopt;
    return RunFrames(std::move(run));
}

}  // namespace velmora::app
