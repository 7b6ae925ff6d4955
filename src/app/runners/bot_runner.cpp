// The headless runs of the bot.
#include "app/runners/bot_runner.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <ostream>

#include "app/runners/state_trace.h"

namespace velmora::app {

int RunBot(GameHost& host, const BotOptions& options, int64_t maxFrames, std::ostream& out,
           std::ostream* trace) {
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
        // A background load takes wall-clock time that must not reach the game: no frame runs
        // until it is ready.
        engine.AwaitLoads();
        engine.Frame(1.0f / 60);
        if (trace) TraceFrame(engine, *trace);
    }
    return reported > 0 && bot.Finished() ? 0 : 1;
}

int RunBotLoops(GameHost& host, const Options& options, std::ostream& out) {
    BotOptions bot = *options.bot;
    // A mission lasts at most a few minutes of game time; the limit only guards a stuck run.
    const int64_t frames = options.frames.value_or(60LL * 60 * 30 * (bot.allMissions ? 20 : 1));
    std::ofstream trace;
    if (options.trace) {
        trace.open(*options.trace);
        if (!trace) {
            std::cerr << "velmora: cannot write the trace to " << *options.trace << "\n";
            return 1;
        }
    }
    int code = 0;
    for (int loop = 0; loop < std::max(1, options.soakLoops) && code == 0; ++loop) {
        if (loop > 0) {
            bot.seed = options.seed + static_cast<uint64_t>(loop);
            host.engine().random.Seed(bot.seed);
        }
        code = RunBot(host, bot, frames, out, options.trace ? &trace : nullptr);
    }
    return code;
}

}  // namespace velmora::app
