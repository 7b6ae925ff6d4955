// The screen's facts on the desktop: SDL's touch devices and display density.
#include <SDL2/SDL.h>

#include "app/window/screen_facts.h"

namespace velmora::app {

bool TouchScreenPresent() {
    return SDL_GetNumTouchDevices() > 0;
}

float TouchScreenDpi(SDL_Window* window) {
    float ddpi = 0;
    if (TouchScreenPresent() &&
        SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(window), &ddpi, nullptr, nullptr) == 0)
        return ddpi;
    return 0;
}

}  // namespace velmora::app
