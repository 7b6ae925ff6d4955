// The screen's facts in the browser: a coarse pointer (a finger) is known from the first frame.
#include <SDL2/SDL.h>
#include <emscripten.h>

#include "app/window/screen_facts.h"

namespace velmora::app {
namespace {

// clang-format off
EM_JS(int, velmora_coarse_pointer, (), {
    return (window.matchMedia && matchMedia("(pointer: coarse)").matches) || navigator.maxTouchPoints > 0 ? 1 : 0;
});
// clang-format on

}  // namespace

bool TouchScreenPresent() {
    static const bool coarse = velmora_coarse_pointer() != 0;
    return coarse || SDL_GetNumTouchDevices() > 0;
}

float TouchScreenDpi(SDL_Window*) {
    // A page knows no physical size (a CSS pixel is whatever the phone makes it): the window is
    // taken as a phone's screen, as on a desktop.
    return 0;
}

}  // namespace velmora::app
