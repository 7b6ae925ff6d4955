// The browser's frame loop: one step per animation frame, control back to the page between them.
#include <emscripten.h>

#include <cstdio>
#include <iostream>

#include "app/runners/frame_loop.h"
#include "scenes/scenes.h"

namespace velmora::app {
namespace {

// The page's clock (milliseconds since navigation) at the first frame drawn and at the first
// frame of the main menu, for the page's start-up figures (bench/web_bench.mjs).
void MarkStartUp(const WindowedRun& run) {
    static bool firstFrame = false;
    static bool mainMenu = false;
    if (!firstFrame) {
        firstFrame = true;
        EM_ASM({ Module.velmoraFirstFrameMs = performance.now(); });
    }
    if (!mainMenu && run.engine().activeScene().name == scenes::kMainMenuScene) {
        mainMenu = true;
        EM_ASM({ Module.velmoraMainMenuMs = performance.now(); });
    }
}

void StepOnce(void* data) {
    auto* run = static_cast<WindowedRun*>(data);
    if (run->Step()) {
        MarkStartUp(*run);
        return;
    }
    emscripten_cancel_main_loop();
    const int code = run->End();
    delete run;
    std::cout << "velmora: exit code " << code << std::endl;
}

}  // namespace

int RunFrames(std::unique_ptr<WindowedRun> run) {
    // The page's refresh paces the frames (0). The caller's stack is unwound here and its locals
    // are gone, which is why the run and what it reaches live on the heap.
    emscripten_set_main_loop_arg(StepOnce, run.release(), 0, true);
    return 0;  // not reached
}

}  // namespace velmora::app
