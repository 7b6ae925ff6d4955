// The headless runs of the bot.
#include "app/runners/bot_runner.h"

#include <chrono>
#include <ostream>
#include <thread>

namespace velmora::app {

int RunBot(GameHost& host, const BotOptions& options, int64_t maxFrames, std::ostream& out) {
    Engine& engine = host.engine();
    Bot bot(engine, options);
    int reported = 0;
    bot.onMissionFinished = [&](const MissionResult& result) {
        out << result.Json() << std::endl;
        ++reported;
    };
    host.Boot();
    for (int64_t i = 0; i < maxFrames && !bot.Finished() && !engine.application.QuitRequested(); ++i) {
        bot.Think();
        // Headless frames take no real time, but a background load does: let it run.
        if (bot.WaitingForLoad()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        engine.Frame(1.0f / 60);
    }
    return reported > 0 && bot.Finished() ? 0 : 1;
}

}  // namespace velmora::app
