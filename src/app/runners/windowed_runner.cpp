// The windowed frame loop.
#include "app/runners/windowed_runner.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "app/audio/sdl_mixer_backend.h"
#include "app/bot/bot.h"
#include "app/render/screen_dump.h"
#include "app/window/frontend.h"
#include "app/window/headless_screen.h"
#include "app/world/view.h"
#include "platform/core/log.h"
#include "scenes/scenes.h"

namespace velmora::app {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFramesAfterPress = 30;  // frames for what a tap starts to show
constexpr const char* kMenuMusic = "music_menu";
constexpr const char* kFightMusic = "music_fight";

struct Totals {
    int64_t frames = 0;
    double frameMs = 0, layoutMs = 0, renderMs = 0, gameMs = 0, worstMs = 0;
    std::vector<float> samples;  // each frame's time, for the percentiles
};

// The frame time that `share` of the frames stay within (0.95: the 95th percentile).
double Percentile(std::vector<float> samples, double share) {
    if (samples.empty()) return 0;
    const size_t at =
        std::min(samples.size() - 1, static_cast<size_t>(share * static_cast<double>(samples.size())));
    std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(at), samples.end());
    return samples[at];
}

// Frame times are kept per scene, in the order the scenes were first seen.
struct SceneTotals {
    std::string scene;
    Totals totals;
};

}  // namespace

std::optional<int> RunWindowed(GameHost& host, const Options& options) {
    Engine& engine = host.engine();
    FrontendOptions frontendOptions;
    frontendOptions.width = options.windowWidth;
    frontendOptions.height = options.windowHeight;
    frontendOptions.fullscreen = options.fullscreen;
    frontendOptions.gles = options.gles;
    frontendOptions.dpi = options.dpi;
    frontendOptions.safeArea = {
        static_cast<float>(options.safeArea[0]), static_cast<float>(options.safeArea[1]),
        static_cast<float>(options.safeArea[2]), static_cast<float>(options.safeArea[3])};
    frontendOptions.openLinks = true;
    std::string error;
    std::unique_ptr<Frontend> frontend = Frontend::Open(engine, frontendOptions, &error);
    if (!frontend) {
        Debug::LogWarning("No window could be opened (" + error + ")");
        return std::nullopt;
    }
    FrontendUi& ui = frontend->ui();
    // The world under the heads-up display; without it the game still plays, on the UI alone.
    auto world = std::make_unique<WorldView>(engine);
    if (world->Init(&error)) {
        frontend->worldView = [&world, &ui](int width, int height) {
            world->SetQuality(ui.settings().quality);
            world->Draw(width, height);
        };
    } else {
        Debug::LogWarning("No world view (" + error + "); the game shows its panels only");
        world.reset();
    }
    // The bot plays in the window as it does headless: through the buttons and the controls.
    std::unique_ptr<Bot> bot;
    int missionsReported = 0;
    if (options.bot) {
        bot = std::make_unique<Bot>(engine, BotOptionsFrom(options), &frontend->ui());
        bot->onMissionFinished = [&](const MissionResult& result) {
            std::cout << result.Json() << std::endl;
            ++missionsReported;
        };
    }
    SdlMixerBackend* mixer = nullptr;
    if (PlayerVolumeBackend* volume = host.playerVolume()) {
        volume->SetPlayerVolume(ui.settings().soundVolume);
        ui.onSoundVolume = [volume](float v) { volume->SetPlayerVolume(v); };
        mixer = dynamic_cast<SdlMixerBackend*>(&volume->inner());
    }
    if (mixer) {
        mixer->SetMusicVolume(ui.settings().musicVolume);
        ui.onMusicVolume = [mixer](float v) { mixer->SetMusicVolume(v); };
    }

    host.Boot();
    size_t nextPress = 0;
    int framesToNextPress = -1;  // counting down once the main menu is up
    int backKeyFrames = 0;       // frames the back key is still held
    float waitedForPress = 0;    // seconds of frames the next press has waited for its widget
    bool notPressable = false;
    FrameImage last;
    std::vector<SceneTotals> stats;
    auto previous = Clock::now();
    const auto frameLimitReached = [&] {
        return options.frames && engine.time.frameCount >= *options.frames;
    };

    while (!engine.application.QuitRequested() && !frameLimitReached()) {
        const auto start = Clock::now();
        frontend->PollEvents();
        if (frontend->CloseRequested()) {
            engine.application.Quit();
            break;
        }
        // A finished bot leaves its last screen (the mission's end panel) as the last frame.
        if (bot && bot->Finished()) break;
        if (bot) bot->Think();
        if (nextPress < options.actions.size()) {
            if (framesToNextPress < 0 && engine.activeScene().name == scenes::kMainMenuScene)
                framesToNextPress = 1;
            if (framesToNextPress == 0) {
                // Each press waits for its widget as a player does, then ends the run if it never comes.
                const ScreenAction& action = options.actions[nextPress];
                const std::string why = TryScreenAction(ui, action);
                if (why.empty()) {
                    if (action.backKey) backKeyFrames = kBackKeyFrames;
                    ++nextPress;
                    waitedForPress = 0;
                    framesToNextPress = kFramesAfterPress;
                } else if (waitedForPress >= kPressPatienceSeconds) {
                    std::cout << NotPressableLine(action, why) << "\n";
                    notPressable = true;
                    break;
                }
            }
            if (framesToNextPress > 0) --framesToNextPress;
        }
        // A player's game runs on the wall clock. The bot's steps one frame of the frame-rate cap
        // at a time, as it does headless: the same seed plays the same game on a slow machine
        // (in slow motion) as on a fast one, and its screenshots show the same moments.
        const float wallDt = std::chrono::duration<float>(start - previous).count();
        float dt = wallDt;
        if (bot || engine.time.frameCount == 0)
            dt = 1.0f / static_cast<float>(std::max(ui.settings().frameRateCap, 1));
        previous = start;
        const std::string scene = engine.activeScene().name;
        // The fight's loop in missions, the calm one everywhere else, crossfading between them.
        if (mixer) {
            mixer->PlayMusic(scene == scenes::kGameplayScene ? kFightMusic : kMenuMusic);
            mixer->UpdateMusic(wallDt);
        }
        frontend->Frame(dt, options.screenshot ? &last : nullptr);
        if (framesToNextPress == 0) waitedForPress += dt;
        if (backKeyFrames > 0 && --backKeyFrames == 0) ui.controls().HoldKey(KeyCode::Escape, false);

        const FrameTimes& t = frontend->times();
        const double frameMs = t.gameMs + t.layoutMs + t.renderMs;
        if (stats.empty() || stats.back().scene != scene) stats.push_back({scene, {}});
        Totals& totals = stats.back().totals;
        ++totals.frames;
        totals.frameMs += frameMs;
        totals.layoutMs += t.layoutMs;
        totals.renderMs += t.renderMs;
        totals.gameMs += t.gameMs;
        totals.worstMs = std::max(totals.worstMs, frameMs);
        totals.samples.push_back(static_cast<float>(frameMs));

        // The cap: what is left of the frame's share of a second is slept away.
        const auto budget = std::chrono::duration<double>(1.0 / std::max(ui.settings().frameRateCap, 1));
        const auto due = start + std::chrono::duration_cast<Clock::duration>(budget);
        if (Clock::now() < due) std::this_thread::sleep_until(due);
    }

    int code = notPressable ? 3 : 0;
    if (bot && bot->Finished() && missionsReported == 0) code = 1;  // it found no mission to play
    if (options.screenshot) {
        if (last.width == 0 || !SavePng(last, *options.screenshot, &error)) {
            std::cerr << "velmora: no screenshot written: "
                      << (last.width == 0 ? "no frame was drawn" : error) << "\n";
            code = 1;
        } else {
            // What the picture shows, as text, for the checks made on screenshots.
            std::cout << "velmora: screen in " << *options.screenshot << ":\n" << DumpScreen(engine);
        }
    }
    std::cout << "velmora: scene " << engine.activeScene().name << " after " << engine.time.frameCount
              << " frames\n";
    if (options.frameStats) {
        const glm::ivec2 size = frontend->DrawableSize();
        for (const SceneTotals& s : stats) {
            const Totals& totals = s.totals;
            const double n = static_cast<double>(totals.frames);
            std::printf(
                "velmora: %s: %lld frames at %dx%d; mean %.2f ms (game %.2f, layout %.2f, draw %.2f), "
                "p95 %.2f ms, worst %.2f ms, %.1f fps uncapped; cap %d fps\n",
                s.scene.c_str(), static_cast<long long>(totals.frames), size.x, size.y, totals.frameMs / n,
                totals.gameMs / n, totals.layoutMs / n, totals.renderMs / n, Percentile(totals.samples, 0.95),
                totals.worstMs, totals.frameMs > 0 ? 1000.0 * n / totals.frameMs : 0.0,
                ui.settings().frameRateCap);
        }
    }
    frontend->worldView = nullptr;
    world.reset();  // its GL objects go while the window's context is still there
    return code;
}

}  // namespace velmora::app
