// The velmora executable: parses the command line and runs the game.
#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/render/screen_dump.h"
#include "app/runners/bot_runner.h"
#include "app/runners/game_host.h"
#include "app/runners/windowed_runner.h"
#include "app/window/headless_screen.h"
#include "app/window/options.h"
#include "platform/core/log.h"
#include "scenes/scenes.h"

namespace {

constexpr float kHeadlessFrame = 1.0f / 60;

constexpr int kFramesAfterPress = 30;  // half a second for what a press starts to show

// Boots and runs the frames; with presses, waits for the main menu, then makes each press (and
// typing) in turn as a player would, through the front end's picture without a window, and prints
// the screen after each. A press that a tap cannot make ends the run with code 3 at once.
int RunHeadless(velmora::app::GameHost& host, const velmora::app::Options& options) {
    velmora::Engine& engine = host.engine();
    host.Boot();
    const int64_t frames = options.frames.value_or(600);
    auto running = [&] { return engine.time.frameCount < frames && !engine.application.QuitRequested(); };
    if (options.actions.empty()) {
        while (running()) engine.Frame(kHeadlessFrame);
    } else {
        std::string error;
        auto screen = velmora::app::HeadlessScreen::Open(engine, &error);
        if (!screen) {
            std::cerr << "velmora: no presses without a font: " << error << "\n";
            return 1;
        }
        // While a request is under way the frames keep to the wall clock, so that what the screen
        // shows after a press can be the server's answer.
        auto frame = [&] {
            if (velmora::app::TransferPending(engine))
                std::this_thread::sleep_for(std::chrono::duration<float>(kHeadlessFrame));
            else if (velmora::app::BackgroundWorkPending(engine))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            screen->Frame(kHeadlessFrame);
        };
        while (running() && engine.activeScene().name != velmora::scenes::kMainMenuScene) frame();
        frame();
        for (const velmora::app::ScreenAction& action : options.actions) {
            const std::string why = screen->Act(action);
            if (!why.empty()) {
                std::cout << velmora::app::NotPressableLine(action, why) << "\n"
                          << velmora::app::DumpScreen(engine);
                return 3;
            }
            for (int i = 0; i < kFramesAfterPress && !engine.application.QuitRequested(); ++i) frame();
            std::cout << "--- after "
                      << (action.text      ? "typing into "
                          : action.backKey ? ""
                                           : "pressing ")
                      << action.name << "\n"
                      << velmora::app::DumpScreen(engine);
        }
        while (running()) frame();
    }
    std::cout << "velmora: scene " << engine.activeScene().name << " after " << engine.time.frameCount
              << " frames\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    auto parsed = velmora::app::ParseOptions(args);
    if (auto* error = std::get_if<velmora::app::ParseError>(&parsed)) {
        std::cerr << "velmora: " << error->message << "\n" << velmora::app::Usage();
        return 2;
    }
    const auto& options = std::get<velmora::app::Options>(parsed);
    if (options.help) {
        std::cout << velmora::app::Usage();
        return 0;
    }
    // On the heap: in the browser the frames run after main has handed control back to the page.
    auto owned = std::make_unique<velmora::app::GameHost>(options);
    velmora::app::GameHost& host = *owned;
    // The window plays the bot too; without a display the run goes on headless.
    if (!options.headless) {
        if (auto code = velmora::app::RunWindowed(host, options)) return *code;
        if (options.screenshot) return 1;
        velmora::Debug::LogWarning("Running headless");
    }
    if (options.bot) {
        velmora::app::BotOptions bot = velmora::app::BotOptionsFrom(options);
        // A mission lasts at most a few minutes of game time; the limit only guards a stuck run.
        const int64_t frames = options.frames.value_or(60LL * 60 * 30 * (options.allMissions ? 20 : 1));
        // A soak plays the campaign again and again in this one process: each loop starts at the
        // loading screen with the next seed, on the store the loops before it left.
        int code = 0;
        for (int loop = 0; loop < std::max(1, options.soakLoops) && code == 0; ++loop) {
            if (loop > 0) {
                bot.seed = options.seed + static_cast<uint64_t>(loop);
                host.engine().random.Seed(bot.seed);
            }
            code = velmora::app::RunBot(host, bot, frames, std::cout);
        }
        return code;
    }
    return RunHeadless(host, options);
}
