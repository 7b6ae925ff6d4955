// What the screen would show, as text: for headless checks and the command line's --press.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/engine.h"

namespace velmora::app {

// One line per visible widget, in drawing order (canvases by sort order, then the hierarchy):
//   text "Your Earning $:0.125"
//   button Play
//   button (disabled) Buy
//   input Email "a@b.co"
std::string DumpScreen(const Engine& engine);

// Presses the visible, interactable button on the object named `name`, whatever lies over it (the
// bot's shortcut; command-line presses and the tests tap through HeadlessScreen's hit-test).
// Returns false (and logs) when there is no such button on the screen.
bool PressButton(Engine& engine, std::string_view name);

}  // namespace velmora::app
