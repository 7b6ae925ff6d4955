// The velmora executable: parses the command line and runs the game.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/runners/bot_runner.h"
#include "app/runners/game_host.h"
#include "app/runners/headless_runner.h"
#include "app/runners/windowed_runner.h"
#include "app/window/options.h"
#include "platform/core/log.h"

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
    if (options.bot) return velmora::app::RunBotLoops(host, options, std::cout);
    return velmora::app::RunHeadless(host, options, std::cout);
}
