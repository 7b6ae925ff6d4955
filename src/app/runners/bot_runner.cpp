// The headless runs of the bot.
#include "app/runners/bot_runner.h"

#include <algorithm>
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

int RunBotLoops(GameHost& host, const Options& options, std::ostream& out) {
    BotOptions bot = *options.bot;
    // A mission lasts at most a few minutes of game time; the limit only guards a stuck run.
    const int64_t frames = options.frames.value_or(60LL * 60 * 30 * (bot.allMissions ? 20 : 1));
    int code = 0;
    for (int loop = 0; loop < std::max(1, options.soakLoops) && code == 0; ++loop) {
        if (loop > 0) {
            bot.seed = options.seed + static_cast<uint64_t>(loop);
            host.engine().random.Seed(bot.seed);
        }
        code = RunBot(host, bot, frames, out);
    }
    return code;
}

}  // namespace velmora::app
