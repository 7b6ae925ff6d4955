// The game's state frame by frame, as text: what two runs of one seed and one set of inputs must
// agree on (the replay test and whoever hunts a difference between two runs read it).
#pragma once

#include <iosfwd>

#include "platform/core/engine.h"

namespace velmora::app {

// One line per frame: the frame count, the game clock, the scene, the kills and head shots, the
// player's place and hit points, and each living enemy's (in creation order). Floats are written
// with every bit they hold, so two lines are equal only when the states are.
void TraceFrame(Engine& engine, std::ostream& out);

}  // namespace velmora::app
