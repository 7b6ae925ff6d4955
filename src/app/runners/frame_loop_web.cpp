// The browser's frame loop: one Step per animation frame, control back to the page between them.
#include <emscripten.h>

#include <cstdio>

#include "app/runners/frame_loop.h"

namespace velmora::app {
namespace {

void StepOnce(void* data) {
    auto* loop = static_cast<FrameLoop*>(data);
    if (loop->Step()) return;
    emscripten_cancel_main_loop();
    const int code = loop->Finish();
    delete loop;
    std::printf("velmora: exit code %d\n", code);
    std::fflush(stdout);
}

}  // namespace

int RunFrames(std::unique_ptr<FrameLoop> loop) {
    // The page's refresh rate paces the frames (0); the stack of the caller is unwound here and
    // its locals are gone, which is why the loop and what it reaches live on the heap.
    emscripten_set_main_loop_arg(StepOnce, loop.release(), 0, true);
    return 0;  // not reached
}

}  // namespace velmora::app
