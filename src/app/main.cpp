// The velmora executable: parses the command line and runs the game.
#include <iostream>
#include <string>
#include <vector>

#include "app/game_host.h"
#include "app/options.h"
#include "platform/core/log.h"

namespace {

constexpr float kHeadlessFrame = 1.0f / 60;

int RunHeadless(velmora::app::GameHost& host, const velmora::app::Options& options) {
    velmora::Engine& engine = host.engine();
    host.Boot();
    const int64_t frames = options.frames.value_or(600);
    for (int64_t i = 0; i < frames && !engine.application.QuitRequested(); ++i) engine.Frame(kHeadlessFrame);
    std::cout << "velmora: scene " << engine.activeScene().name << " after " << engine.time.frameCount << " frames\n";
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
    velmora::app::GameHost host(options);
    if (!options.headless)
        velmora::Debug::LogWarning("This build has no window yet; running headless");
    return RunHeadless(host, options);
}
