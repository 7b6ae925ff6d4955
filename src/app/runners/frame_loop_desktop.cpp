// The desktop's frame loop: a step, then what is left of the frame's share of a second slept away.
#include <chrono>
#include <thread>

#include "app/runners/frame_loop.h"

namespace velmora::app {

int RunFrames(std::unique_ptr<WindowedRun> run) {
    using Clock = std::chrono::steady_clock;
    for (auto start = Clock::now(); run->Step(); start = Clock::now()) {
        const auto due = start + std::chrono::duration_cast<Clock::duration>(run->FrameBudget());
        if (Clock::now() < due) std::this_thread::sleep_until(due);
    }
    return run->End();
}

}  // namespace velmora::app
