// Who runs a windowed game's frames: a loop of our own on the desktop, the page's animation
// frames in the browser (which needs control back after every frame).
#pragma once

#include <memory>

#include "app/runners/windowed_runner.h"

namespace velmora::app {

// Steps `run` until it ends and returns its exit code. In the browser the run is handed to the
// page's animation frames and this never returns; the page reads the exit code from the
// "velmora: exit code N" line on the console.
int RunFrames(std::unique_ptr<WindowedRun> run);

}  // namespace velmora::app
