// Running the game in its window: the frame loop on the wall clock with the player's frame-rate cap.
#pragma once

#include <optional>

#include "app/game_host.h"
#include "app/options.h"

namespace velmora::app {

// Boots and plays until the window closes or the game quits (or `options.frames` frames have
// run); returns the exit code, or nothing when no window could be opened (the caller may run
// headless instead).
std::optional<int> RunWindowed(GameHost& host, const Options& options);

}  // namespace velmora::app
