// Who runs the frames: a loop of our own on the desktop, the page's animation frames in the
// browser (which needs control back after every frame).
#pragma once

#include <chrono>
#include <memory>

namespace velmora::app {

using Clock = std::chrono::steady_clock;

// A game that draws one frame per Step.
class FrameLoop {
  public:
    virtual ~FrameLoop() = default;
    // One frame; false once the run has ended (the frame was not made).
    virtual bool Step() = 0;
    // When the next frame should start, for the frame-rate cap of a loop that can wait.
    virtual Clock::time_point NextFrameDue() const = 0;
    // After the last Step: writes what the run leaves behind and gives the exit code.
    virtual int Finish() = 0;
};

// Steps `loop` until it ends and returns its exit code. In the browser the loop is handed to the
// page's animation frames and this never returns; the page learns the exit code from the
// "velmora: exit code N" line on the console.
int RunFrames(std::unique_ptr<FrameLoop> loop);

}  // namespace velmora::app
