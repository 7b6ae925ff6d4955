// The command line of the velmora executable.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace velmora::app {

// What the command line makes on the screen once the main menu is up, in order: a tap on a widget,
// a tap on an input field and text typed into it, or the back key.
struct ScreenAction {
    std::string name;                 // the widget's object
    std::optional<std::string> text;  // typed into the field when set
    bool backKey = false;             // the device's back key instead of a widget
};

// What the bot is asked to do.
struct BotOptions {
    std::optional<int> mission;  // the mission to play; the highest open one when empty
    bool allMissions = false;    // missions 1 to 20 in order
    bool idle = false;           // stands still in missions (to see the time-out)
    bool holdFire = false;       // aims and moves but never presses fire (auto-fire shoots alone)
    bool thirdPerson = false;    // presses the camera toggle once as each fight starts
    uint64_t seed = 1;           // the run's seed (it picks the bot's first strafe too)
    int retries = 2;             // tries again after a failed mission, this many times
};

struct Options {
    bool headless = false;
    std::optional<int64_t> frames;  // quit after this many frames
    std::string dataDir;            // the player's data folder; empty: the default one
    std::string configFile;         // the settings file; empty: the default one
    std::optional<std::string> earningsUrl;
    bool offline = false;  // the network reads as not reachable
    std::string today;     // the device's local date, "YYYY-MM-DD"; empty: the clock's
    uint64_t seed = 1;
    std::vector<ScreenAction> actions;  // presses and typing, in order, once the main menu is up
    bool help = false;
    // The window (ignored headless).
    int windowWidth = 1280;
    int windowHeight = 720;
    bool fullscreen = false;
    bool gles = false;                      // render on OpenGL ES 3.0, as on a phone
    float dpi = 0;                          // the screen's density in dots per inch; 0: the display's
    std::array<int, 4> safeArea{};          // insets left, top, right, bottom in pixels (a notch)
    std::optional<std::string> screenshot;  // PNG of the last frame drawn, written at the end
    bool frameStats = false;                // print frame times at the end
    std::optional<std::string> trace;       // the bot's runs: the game's state after every frame, to FILE
    std::optional<int> hunters;             // a benchmark: the mission played is a crowd of this many hunters
    std::optional<BotOptions> bot;          // the bot plays (in the window unless --headless)
    int soakLoops = 0;                      // with --missions all: plays them this many times in one run
};

struct ParseError {
    std::string message;
};

std::variant<Options, ParseError> ParseOptions(const std::vector<std::string>& args);
std::string Usage();

}  // namespace velmora::app
