// The desktop's frame loop: steps, then sleeps what is left of the frame's share of a second.
#include <thread>

#include "app/runners/frame_loop.h"

namespace velmora::app {

int RunFrames(std::unique_ptr<FrameLoop> loop) {
    while (loop->Step()) {
        const Clock::time_point due = loop->NextFrameDue();
        if (Clock::now() < due) std::this_thread::sleep_until(due);
    }
    return loop->Finish();
}

}  // namespace velmora::app
