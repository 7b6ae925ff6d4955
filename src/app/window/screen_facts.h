// What the platform knows of the screen before the first touch: whether it is a touch screen, and
// its density. SDL on the desktop; the page's media queries in the browser, where SDL hears of a
// touch screen only at its first touch.
#pragma once

struct SDL_Window;

namespace velmora::app {

// True when the screen takes touches (the controls and their hints are the touch ones).
bool TouchScreenPresent();
// Dots per inch of the touch screen the window is on; 0 when unknown (the window is then taken as
// a phone's screen).
float TouchScreenDpi(SDL_Window* window);

}  // namespace velmora::app
