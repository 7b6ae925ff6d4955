// The headless runs of the bot: boots, plays the missions asked for and prints one JSON line each.
#pragma once

#include <iosfwd>

#include "app/bot/bot.h"
#include "app/runners/game_host.h"

namespace velmora::app {

// Runs frames of 1/60 s until the bot has finished (or `maxFrames` have run); returns the exit
// code: 0 when every mission played was reported.
int RunBot(GameHost& host, const BotOptions& options, int64_t maxFrames, std::ostream& out);

}  // namespace velmora::app
