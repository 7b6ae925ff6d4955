// The headless runs of the bot.
#include "app/runners/bot_runner.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <ostream>
#include <string>

#include "app/runners/state_trace.h"

namespace velmora::app {

int RunBot(GameHost& host, const BotOptions& options, int64_t maxFrames, std::ostream& out,
           std::ostream* trace, FrameStats* stats) {
    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::time_point from, Clock::time_point to) {
        return std::chrono::duration<double, std::milli>(to - from).count();
    };
    Engine& engine = host.engine();
    Bot bot(engine, options);
    int reported = 0;
    bot.onMissionFinished = [&](const MissionResult& result) {
        out << result.Json() << std::endl;
        ++reported;
    };
    host.Boot();
    for (int64_t i = 0; i < maxFrames && !bot.Finished() && !engine.application.QuitRequested(); ++i) {
        const auto thinking = Clock::now();
        bot.Think();
        // A background load takes wall-clock time that must not reach the game: no frame runs
        // until it is ready.
        engine.AwaitLoads();
        // The frames of play apart from the briefing and the panels around them.
        const std::string scene = !stats           ? std::string()
                                  : bot.Fighting() ? "fight"
                                                   : engine.activeScene().name;
        const auto framing = Clock::now();
        engine.Frame(1.0f / 60);
        if (stats) {
            // The engine's frame alone; the bot's screen and sight rays are test equipment.
            FrameTimes times;
            times.gameMs = ms(framing, Clock::now());
            times.botMs = ms(thinking, framing);
            stats->Add(scene, times);
        }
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
    FrameStats stats;
    int code = 0;
    for (int loop = 0; loop < std::max(1, options.soakLoops) && code == 0; ++loop) {
        if (loop > 0) {
            bot.seed = options.seed + static_cast<uint64_t>(loop);
            host.engine().random.Seed(bot.seed);
        }
        code = RunBot(host, bot, frames, out, options.trace ? &trace : nullptr,
                      options.frameStats ? &stats : nullptr);
    }
    if (options.frameStats) stats.Print(out, 0, 0, 60);
    return code;
}

}  // namespace velmora::app
