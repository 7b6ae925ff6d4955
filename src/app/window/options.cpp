// Parsing the command line.
#include "app/window/options.h"

#include <charconv>

#include "menus/daily_reward_calendar.h"
#include "platform/core/std_compat.h"

namespace velmora::app {
namespace {

template <class T>
bool ParseNumber(const std::string& text, T& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = compat::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

}  // namespace

std::string Usage() {
    return "usage: velmora [--headless] [--frames N] [--data-dir DIR] [--config FILE]\n"
           "               [--earnings-url URL] [--offline] [--today YYYY-MM-DD] [--seed S] [--press "
           "BUTTON]...\n"
           "               [--type FIELD=TEXT]... [--back]...\n"
           "               [--window WxH] [--fullscreen] [--gles] [--dpi N] [--safe-area L,T,R,B]\n"
           "               [--screenshot FILE] [--frame-stats] [--trace FILE] [--hunters N]\n"
           "               [--bot [--mission N | --missions all [--soak N]] [--idle] [--hold-fire] "
           "[--third-person]\n"
           "               [--retries N]]\n"
           "  --headless          run without a window\n"
           "  --frames N          quit after N frames (a frame is 1/60 s headless)\n"
           "  --data-dir DIR      keep the player's data in DIR (default: ~/.local/share/velmora)\n"
           "  --config FILE       read settings from FILE (default: ~/.config/velmora/velmora.conf)\n"
           "  --earnings-url URL  the earnings server (default: http://127.0.0.1:8088)\n"
           "  --offline           play as if the network were not reachable\n"
           "  --today YYYY-MM-DD  the device's local date (the daily reward's day); default: the clock's\n"
           "  --seed S            seed of the game's random source\n"
           "  --press BUTTON      once the main menu is up, press BUTTON (repeatable); headless\n"
           "                      it prints what the screen shows, in the window it is tapped;\n"
           "                      a button that a tap cannot reach within 10 s ends the run (code 3)\n"
           "  --type FIELD=TEXT   tap the input field FIELD and type TEXT into it (repeatable, in\n"
           "                      order with the presses)\n"
           "  --back              press the device's back key (repeatable, in order with the presses)\n"
           "  --window WxH        size of the window in screen points (default 1280x720)\n"
           "  --fullscreen        fill the screen\n"
           "  --gles              render on OpenGL ES 3.0, as on a phone\n"
           "  --dpi N             the screen's density (dots per inch) that sizes the touch controls;\n"
           "                      default: the display's, or a 6.4-inch phone's without a touch screen\n"
           "  --safe-area L,T,R,B pixels kept free at the screen's edges (a notch, rounded corners)\n"
           "  --screenshot FILE   write the last frame drawn as a PNG when the game ends\n"
           "  --frame-stats       print how long frames took when the game ends, per scene (the bot's\n"
           "                      fights apart); headless, the engine's frame alone\n"
           "  --hunters N         a benchmark: the mission played has N enemies of its kind, all hunting\n"
           "                      the player, instead of its own (1 to 5000)\n"
           "  --trace FILE        with --bot, headless: write the game's state after every frame to FILE\n"
           "                      (clock, scene, the player's and each enemy's place and health, kills)\n"
           "  --bot               a bot plays: through the shop into the missions, one JSON line each\n"
           "  --idle              the bot stands still in the missions\n"
           "  --hold-fire         the bot aims and moves but never presses fire\n"
           "  --third-person      the bot switches to the third-person view as the fight starts\n"
           "  --retries N         the bot tries a failed mission again N times (default 2)\n"
           "  --soak N            with --missions all: the bot plays the twenty missions N times in\n"
           "                      one run, with seeds S, S+1, ... (to watch memory across loops)\n";
}

std::variant<Options, ParseError> ParseOptions(const std::vector<std::string>& args) {
    Options o;
    BotOptions bot;
    bool botAsked = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) -> bool {
            if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--offline") {
            o.offline = true;
        } else if (a == "--today") {
            if (!value(o.today) || !ParseCalendarDate(o.today))
                return ParseError{"--today needs a date, YYYY-MM-DD"};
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
        } else if (a == "--bot") {
            botAsked = true;
        } else if (a == "--idle") {
            bot.idle = true;
        } else if (a == "--hold-fire") {
            bot.holdFire = true;
        } else if (a == "--third-person") {
            bot.thirdPerson = true;
        } else if (a == "--retries") {
            if (!value(v) || !ParseNumber(v, bot.retries) || bot.retries < 0 || bot.retries > 100)
                return ParseError{"--retries needs a whole number, 0 to 100"};
        } else if (a == "--mission") {
            int n = 0;
            if (!value(v) || !ParseNumber(v, n) || n < 1 || n > 20)
                return ParseError{"--mission needs a mission number, 1 to 20"};
            bot.mission = n;
        } else if (a == "--missions") {
            if (!value(v) || v != "all") return ParseError{"--missions takes 'all'"};
            bot.allMissions = true;
        } else if (a == "--soak") {
            if (!value(v) || !ParseNumber(v, o.soakLoops) || o.soakLoops < 1 || o.soakLoops > 1000)
                return ParseError{"--soak needs a number of loops, 1 to 1000"};
        } else if (a == "--press") {
            if (!value(v) || v.empty()) return ParseError{"--press needs the name of a button"};
            o.actions.push_back({v, std::nullopt});
        } else if (a == "--back") {
            o.actions.push_back({"back key", std::nullopt, true});
        } else if (a == "--type") {
            const size_t eq = value(v) ? v.find('=') : std::string::npos;
            if (eq == std::string::npos || eq == 0) return ParseError{"--type needs FIELD=TEXT"};
            o.actions.push_back({v.substr(0, eq), v.substr(eq + 1)});
        } else if (a == "--fullscreen") {
            o.fullscreen = true;
        } else if (a == "--gles") {
            o.gles = true;
        } else if (a == "--frame-stats") {
            o.frameStats = true;
        } else if (a == "--hunters") {
            int n = 0;
            if (!value(v) || !ParseNumber(v, n) || n < 1 || n > 5000)
                return ParseError{"--hunters needs a number of enemies, 1 to 5000"};
            o.hunters = n;
        } else if (a == "--trace") {
            if (!value(v) || v.empty()) return ParseError{"--trace needs a file"};
            o.trace = v;
        } else if (a == "--screenshot") {
            if (!value(v) || v.empty()) return ParseError{"--screenshot needs a file"};
            o.screenshot = v;
        } else if (a == "--window") {
            const size_t x = value(v) ? v.find('x') : std::string::npos;
            int w = 0, h = 0;
            if (x == std::string::npos || !ParseNumber(v.substr(0, x), w) ||
                !ParseNumber(v.substr(x + 1), h) || w < 320 || h < 180 || w > 16384 || h > 16384)
                return ParseError{"--window needs a size such as 1280x720 (at least 320x180)"};
            o.windowWidth = w;
            o.windowHeight = h;
        } else if (a == "--dpi") {
            int dpi = 0;
            if (!value(v) || !ParseNumber(v, dpi) || dpi < 60 || dpi > 1200)
                return ParseError{"--dpi needs a density from 60 to 1200"};
            o.dpi = static_cast<float>(dpi);
        } else if (a == "--safe-area") {
            std::array<int, 4> insets{};
            size_t at = 0, part = 0;
            bool ok = value(v);
            for (; ok && part < 4; ++part) {
                const size_t comma = part < 3 ? v.find(',', at) : v.size();
                ok = comma != std::string::npos && ParseNumber(v.substr(at, comma - at), insets[part]) &&
                     insets[part] >= 0 && insets[part] <= 4096;
                at = comma + 1;
            }
            if (!ok) return ParseError{"--safe-area needs four pixel insets such as 90,0,60,30"};
            o.safeArea = insets;
        } else if (a == "--config") {
            if (!value(o.configFile) || o.configFile.empty()) return ParseError{"--config needs a file"};
        } else if (a == "--earnings-url") {
            if (!value(v) || (v.rfind("http://", 0) != 0 && v.rfind("https://", 0) != 0))
                return ParseError{"--earnings-url needs an http:// or https:// address"};
            o.earningsUrl = v;
        } else {
            return ParseError{"unknown option '" + a + "'"};
        }
    }
    if (botAsked) {
        bot.seed = o.seed;
        o.bot = bot;
    }
    if (o.soakLoops > 0 && !(o.bot && o.bot->allMissions))
        return ParseError{"--soak needs --bot --missions all"};
    if (o.headless && o.screenshot)
        return ParseError{"--screenshot needs the window; it cannot be used with --headless"};
    return o;
}

}  // namespace velmora::app
