// Running the game without a window: frames of 1/60 s, and the command line's presses made on the
// front end's picture laid out without a window, with the screen printed after each.
#pragma once

#include <iosfwd>

#include "app/runners/game_host.h"
#include "app/window/options.h"

namespace velmora::app {

// Boots and runs `options.frames` frames (600 when unset); with presses, runs on until every
// press is made. A press that a tap cannot make ends the run with code 3 at once.
int RunHeadless(GameHost& host, const Options& options, std::ostream& out);

}  // namespace velmora::app
