// Running the game in its window: the frame loop with the player's frame-rate cap, the world view
// under the heads-up display, and the bot when it is asked to play.
#pragma once

#include <optional>

#include "app/runners/game_host.h"
#include "app/window/options.h"

namespace velmora::app {

// Boots and plays until the window closes or the game quits (or `options.frames` frames have
// run, or the bot of `options.bot` has finished its missions); returns the exit code, or nothing
// when no window could be opened (the caller may run headless instead). A player's game runs on
// the wall clock; the bot's runs 1 / cap seconds a frame.
std::optional<int> RunWindowed(GameHost& host, const Options& options);

}  // namespace velmora::app
