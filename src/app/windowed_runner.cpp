// The windowed frame loop.
#include "app/windowed_runner.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "app/frontend.h"
#include "platform/core/log.h"
#include "scenes/scenes.h"

namespace velmora::app {
namespace {

using Clock = std::chrono::steady_clock;

// The wait is counted from tap to tap. A tap sets the count to 30 and the same pass takes it down
// to 29, so the next tap comes exactly 30 frames later.
constexpr int kFramesAfterPress = 30;  // frames for what a tap starts to show

struct Totals {
    int64_t frames = 0;
    double frameMs = 0, layoutMs = 0, renderMs = 0, gameMs = 0, worstMs = 0;
};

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
    frontendOptions.openLinks = true;
    std::string error;
    std::unique_ptr<Frontend> frontend = Frontend::Open(engine, frontendOptions, &error);
    // Open hands back null when it fails. The empty result returned here differs from exit code 1,
    // and the game has not been booted yet at this point.
    if (!frontend) {
        Debug::LogWarning("No window could be opened (" + error + ")");
        return std::nullopt;
    }
    FrontendUi& ui = frontend->ui();
    if (PlayerVolumeBackend* volume = host.playerVolume()) {
        // The player's stored volume is applied before Boot, so the game starts up with it already
        // in force. The callback below keeps the raw pointer, so the backend has to live as long
        // as the ui can call it.
        volume->SetPlayerVolume(ui.settings().soundVolume);
        ui.onSoundVolume = [volume](float v) { volume->SetPlayerVolume(v); };
    }

    host.Boot();
    size_t nextPress = 0;
    int framesToNextPress = -1;  // counting down once the main menu is up
    int failedPresses = 0;
    FrameImage last;
    std::vector<SceneTotals> stats;
    auto previous = Clock::now();
    // Without a frame limit this is false throughout. The loop tests it before a frame begins, so
    // a limit of 0 runs no frame at all.
    const auto frameLimitReached = [&] { return options.frames && engine.time.frameCount >= *options.frames; };

    while (!engine.application.QuitRequested() && !frameLimitReached()) {
        const auto start = Clock::now();
        frontend->PollEvents();
        if (frontend->CloseRequested()) {
            // Leaving here skips the rest of the pass, so a closed window gets no further frame,
            // but the screenshot and the statistics below are still dealt with.
            engine.application.Quit();
            break;
        }
        if (nextPress < options.presses.size()) {
            // Presses wait for the main menu. The count of 1 drops to 0 at the end of this block,
            // so one whole frame of the menu is run before the first tap.
            if (framesToNextPress < 0 && engine.activeScene().name == scenes::kMainMenuScene) framesToNextPress = 1;
            if (framesToNextPress == 0) {
                // The index moves on whether or not the tap succeeds: a press that fails is logged
                // and counted, not tried again.
                const std::string& name = options.presses[nextPress++];
                const bool tapped = frontend->TapWidget(name);
                if (!tapped) Debug::LogWarning("No button '" + name + "' on the screen to tap (hidden, covered or not interactable)");
                failedPresses += tapped ? 0 : 1;
                framesToNextPress = kFramesAfterPress;
            }
            if (framesToNextPress > 0) --framesToNextPress;
        }
        // Measured from start to start, so the sleep at the end of the previous pass is part of
        // it.
        const float dt = std::chrono::duration<float>(start - previous).count();
        previous = start;
        // Taken as a copy before the frame runs, because the frame may change the scene; its time
        // is booked to the scene it began in.
        const std::string scene = engine.activeScene().name;
        // The very first frame gets a fixed 1/60 s, as no earlier frame exists to measure from.
        // The image is asked for only when a screenshot is wanted, and each frame replaces it, so
        // the last one is saved.
        frontend->Frame(engine.time.frameCount == 0 ? 1.0f / 60 : dt, options.screenshot ? &last : nullptr);

        const FrameTimes& t = frontend->times();
        const double frameMs = t.gameMs + t.layoutMs + t.renderMs;
        // Only the newest entry is compared, so going from scene A to B and back to A gives three
        // entries, each with its own mean and worst time.
        if (stats.empty() || stats.back().scene != scene) stats.push_back({scene, {}});
        Totals& totals = stats.back().totals;
        ++totals.frames;
        totals.frameMs += frameMs;
        totals.layoutMs += t.layoutMs;
        totals.renderMs += t.renderMs;
        totals.gameMs += t.gameMs;
        totals.worstMs = std::max(totals.worstMs, frameMs);

        // The cap: what is left of the frame's share of a second is slept away.
        const auto budget = std::chrono::duration<double>(1.0 / std::max(ui.settings().frameRateCap, 1));
        // Counted from the start of the pass, so work and sleep share one budget: at a cap of 60 a
        // frame has 16.7 ms, and 5 ms of work leaves about 11.7 ms of sleep. A late frame does not
        // sleep, and the next budget starts afresh.
        const auto due = start + std::chrono::duration_cast<Clock::duration>(budget);
        if (Clock::now() < due) std::this_thread::sleep_until(due);
    }

    int code = failedPresses == 0 ? 0 : 1;
    if (options.screenshot) {
        // The width stays 0 if the loop ended before a frame was drawn; testing it first keeps
        // SavePng from being given an empty image.
        if (last.width == 0 || !SavePng(last, *options.screenshot, &error)) {
            std::cerr << "velmora: no screenshot written: " << (last.width == 0 ? "no frame was drawn" : error) << "\n";
            code = 1;
        }
    }
    std::cout << "velmora: scene " << engine.activeScene().name << " after " << engine.time.frameCount << " frames\n";
    if (options.frameStats) {
        const glm::ivec2 size = frontend->DrawableSize();
        for (const SceneTotals& s : stats) {
            const Totals& totals = s.totals;
            // At least 1, since an entry is added only just before its first frame is counted, so
            // the divisions below hold.
            const double n = static_cast<double>(totals.frames);
            std::printf("velmora: %s: %lld frames at %dx%d; mean %.2f ms (game %.2f, layout %.2f, draw %.2f), "
                        "worst %.2f ms; cap %d fps\n",
                        s.scene.c_str(), static_cast<long long>(totals.frames), size.x, size.y, totals.frameMs / n,
                        totals.gameMs / n, totals.layoutMs / n, totals.renderMs / n, totals.worstMs,
                        ui.settings().frameRateCap);
        }
    }
    return code;
}

}  // namespace velmora::app
