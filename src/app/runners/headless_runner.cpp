// The headless frame loop.
#include "app/runners/headless_runner.h"

#include <chrono>
#include <iostream>
#include <string>
#include <thread>

#include "app/render/screen_dump.h"
#include "app/window/headless_screen.h"
#include "app/window/scripted_presses.h"

namespace velmora::app {
namespace {

constexpr float kHeadlessFrame = 1.0f / 60;
constexpr int64_t kDefaultFrames = 600;

std::string AfterLine(const ScreenAction& action) {
    return "--- after " +
           std::string(action.text      ? "typing into "
                       : action.backKey ? ""
                                        : "pressing ") +
           action.name + "\n";
}

}  // namespace

int RunHeadless(GameHost& host, const Options& options, std::ostream& out) {
    Engine& engine = host.engine();
    host.Boot();
    const int64_t frames = options.frames.value_or(kDefaultFrames);
    auto running = [&] { return engine.time.frameCount < frames && !engine.application.QuitRequested(); };
    if (options.actions.empty()) {
        // No frame runs while a background load is prepared: its wall-clock time stays out of the game.
        while (running()) {
            engine.AwaitLoads();
            engine.Frame(kHeadlessFrame);
        }
    } else {
        std::string error;
        auto screen = HeadlessScreen::Open(engine, &error);
        if (!screen) {
            std::cerr << "velmora: no presses without a font: " << error << "\n";
            return 1;
        }
        ScriptedPresses presses(engine, screen->ui(), options.actions);
        presses.onMade = [&](const ScreenAction& action) { out << AfterLine(action) << DumpScreen(engine); };
        // The presses keep the run going past its frames until the last is made (or given up on).
        while (!engine.application.QuitRequested() && (running() || !presses.Finished())) {
            if (!running()) presses.StartNow();
            presses.BeforeFrame();
            if (const auto& failed = presses.failure()) {
                out << NotPressableLine(failed->first, failed->second) << "\n" << DumpScreen(engine);
                return 3;
            }
            // While a request is under way the frames keep to the wall clock, so that what the
            // screen shows after a press can be the server's answer.
            if (TransferPending(engine))
                std::this_thread::sleep_for(std::chrono::duration<float>(kHeadlessFrame));
            engine.AwaitLoads();
            screen->Frame(kHeadlessFrame);
            presses.AfterFrame(kHeadlessFrame);
        }
    }
    out << "velmora: scene " << engine.activeScene().name << " after " << engine.time.frameCount
        << " frames\n";
    return 0;
}

}  // namespace velmora::app
