// Parsing the command line.
#include "app/options.h"

#include <charconv>

namespace velmora::app {
namespace {

// Turns the argument list into Options in one pass from left to right, or stops with a ParseError
// at the first argument it cannot use. An option with a value fetches it through the `value`
// lambda, which moves the loop's index past the word it took. Given twice, such an option keeps
// the last value, except that each --press adds to the list.
template <class T>
bool ParseNumber(const std::string& text, T& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    // from_chars stops at the first character that does not fit, so the end check is what refuses
    // "12x". Empty text and a number too large for T come back as an error code.
    return ec == std::errc() && ptr == end;
}

}  // namespace

std::string Usage() {
    return "usage: velmora [--headless] [--frames N] [--data-dir DIR] [--config FILE]\n"
           "               [--earnings-url URL] [--offline] [--seed S] [--press BUTTON]...\n"
           "  --headless          run without a window\n"
           "  --frames N          quit after N frames (a frame is 1/60 s headless)\n"
           "  --data-dir DIR      keep the player's data in DIR (default: ~/.local/share/velmora)\n"
           "  --config FILE       read settings from FILE (default: ~/.config/velmora/velmora.conf)\n"
           "  --earnings-url URL  the earnings server (default: http://127.0.0.1:8088)\n"
           "  --offline           play as if the network were not reachable\n"
           "  --seed S            seed of the game's random source\n"
           "  --press BUTTON      headless: once the main menu is up, press BUTTON (repeatable)\n"
           "                      and print what the screen shows\n";
}

// --help does not end the pass: a bad argument after it still gives a ParseError.
std::variant<Options, ParseError> ParseOptions(const std::vector<std::string>& args) {
    Options o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) -> bool {
            // A word starting with "--" counts as the next option, so "--data-dir --headless"
            // reports a missing folder. A single dash passes, which lets "--frames -5" reach the
            // check for negative numbers.
            if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--offline") {
            o.offline = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--frames") {
            int64_t n = 0;
            if (!value(v) || !ParseNumber(v, n) || n < 0)
                return ParseError{"--frames needs a whole number of frames, 0 or more"};
            o.frames = n;
        } else if (a == "--seed") {
            if (!value(v) || !ParseNumber(v, o.seed)) return ParseError{"--seed needs a whole number"};
        } else if (a == "--data-dir") {
            if (!value(o.dataDir) || o.dataDir.empty()) return ParseError{"--data-dir needs a folder"};
        } else if (a == "--press") {
            if (!value(v) || v.empty()) return ParseError{"--press needs the name of a button"};
            o.presses.push_back(v);
        } else if (a == "--config") {
            if (!value(o.configFile) || o.configFile.empty()) return ParseError{"--config needs a file"};
        } else if (a == "--earnings-url") {
            // Only the prefix is checked, in lower case; the rest is kept as typed.
            if (!value(v) || (v.rfind("http://", 0) != 0 && v.rfind("https://", 0) != 0))
                return ParseError{"--earnings-url needs an http:// or https:// address"};
            o.earningsUrl = v;
        } else {
            return ParseError{"unknown option '" + a + "'"};
        }
    }
    return o;
}

}  // namespace velmora::app
