// The headless runs of the bot: boots, plays the missions asked for and prints one JSON line each.
#pragma once

#include <iosfwd>

#include "app/bot/bot.h"
#include "app/runners/frame_stats.h"
#include "app/runners/game_host.h"
#include "app/window/options.h"

namespace velmora::app {

// Runs frames of 1/60 s until the bot has finished (or `maxFrames` have run); returns the exit
// code: 0 when every mission played was reported. With `trace`, the game's state after every frame
// goes there (TraceFrame); with `stats`, the time of each engine frame, and the bot's beside it.
int RunBot(GameHost& host, const BotOptions& options, int64_t maxFrames, std::ostream& out,
           std::ostream* trace = nullptr, FrameStats* stats = nullptr);

// The command line's bot run (`options.bot` set): once, or with --soak the campaign again and
// again in this one process, each loop from the loading screen with the next seed on the store
// the loops before it left. Stops at the first loop that fails.
int RunBotLoops(GameHost& host, const Options& options, std::ostream& out);

}  // namespace velmora::app
