// The game as a player meets it: the velmora executable run in its window under a virtual X
// server (Xvfb), driven through the main menu, the shop, mission 1's briefing, the fight and the
// result panel by its own synthetic input (taps on named buttons, the bot), with a screenshot of
// each checked for a picture and for the texts a player must see there. The pictures go to a
// temporary folder, or to VELMORA_SCREENSHOT_DIR when it is set (scripts/screenshots).
// ctest labels: e2e frontend slow
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <stb_image.h>

#include "app/render/frame_checks.h"
#include "app/render/gl_renderer.h"
#include "platform/core/save_keys.h"
#include "platform/storage/settings_file.h"
#include "support/temp_dir.h"

extern char** environ;

namespace velmora {
namespace {

namespace fs = std::filesystem;

constexpr const char* kWindow = "640x360";

// A virtual X server on a display number it picks itself (so that parallel runs never collide),
// stopped when the object goes.
class VirtualDisplay {
  public:
    VirtualDisplay() {
        int fds[2];
        if (pipe(fds) != 0) {
            failure_ = "no pipe for Xvfb";
            return;
        }
        const std::string fd = std::to_string(fds[1]);
        std::vector<std::string> args{"Xvfb", "-displayfd",  fd,          "-screen",
                                      "0",    "1280x720x24", "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (spawned != 0) {
            pid_ = -1;
            close(fds[0]);
            failure_ = "Xvfb cannot be started (is the package xvfb installed?)";
            return;
        }
        // Xvfb writes its display number once it accepts clients.
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        while (poll(&p, 1, 15000) > 0) {
            char c = 0;
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        close(fds[0]);
        if (number.empty()) {
            failure_ = "Xvfb did not report a display";
            return;
        }
        display_ = ":" + number;
    }
    ~VirtualDisplay() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    const std::string& display() const { return display_; }
    const std::string& failure() const { return failure_; }

  private:
    pid_t pid_ = -1;
    std::string display_;
    std::string failure_;
};

// The game under test: $VELMORA_GAME when set, else the one this build made.
std::string GameExecutable() {
    const char* game = std::getenv("VELMORA_GAME");
    return game && *game ? game : VELMORA_EXE;
}

// One run of the game for one screenshot: its own data folder, its output in a file.
struct GameRun {
    std::string shot;  // the picture's name, without .png
    std::vector<std::string> options;
    fs::path data, output;
    pid_t pid = -1;
    int status = -1;
};

// Under the sanitizers, the X11 video driver's message-bus library keeps an allocation of its own
// past the end; the leak check of the game's runs leaves that one library out, and only it.
fs::path LeakSuppressions(const fs::path& folder) {
    const fs::path file = folder / "lsan.supp";
    std::ofstream(file) << "leak:libdbus-1.so\n";
    return file;
}

void Start(GameRun& run, const std::string& display, const fs::path& shots, const fs::path& suppressions) {
    const std::string game = GameExecutable();
    std::vector<std::string> args{game,           "--offline",
                                  "--data-dir",   run.data.string(),
                                  "--config",     (run.data / "none.conf").string(),
                                  "--window",     kWindow,
                                  "--screenshot", (shots / (run.shot + ".png")).string()};
    args.insert(args.end(), run.options.begin(), run.options.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The display of our own server, no sound card needed, and no other video driver.
    const char* lsan = std::getenv("LSAN_OPTIONS");
    std::vector<std::string> env{"DISPLAY=" + display, "SDL_AUDIODRIVER=dummy", "SDL_VIDEODRIVER=x11",
                                 "LSAN_OPTIONS=" + std::string(lsan && *lsan ? std::string(lsan) + ":" : "") +
                                     "suppressions=" + suppressions.string()};
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool ours = false;
        for (const char* name :
             {"DISPLAY=", "SDL_AUDIODRIVER=", "SDL_VIDEODRIVER=", "WAYLAND_DISPLAY=", "LSAN_OPTIONS="})
            ours = ours || entry.rfind(name, 0) == 0;
        if (!ours) env.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, run.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (posix_spawn(&run.pid, game.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) run.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
}

void Wait(GameRun& run) {
    if (run.pid <= 0) return;
    int status = 0;
    waitpid(run.pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadText(const fs::path& file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The lines the game printed about what its last screen shows (DumpScreen's lines).
std::string ScreenOf(const std::string& output) {
    const size_t at = output.find("velmora: screen in ");
    if (at == std::string::npos) return "";
    const size_t start = output.find('\n', at);
    const size_t end = output.find("velmora: scene ", start);
    return output.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
}

bool LoadPng(const fs::path& file, app::FrameImage& image) {
    int w = 0, h = 0, channels = 0;
    unsigned char* pixels = stbi_load(file.string().c_str(), &w, &h, &channels, 4);
    if (!pixels) return false;
    image.width = w;
    image.height = h;
    image.rgba.assign(pixels, pixels + static_cast<size_t>(w) * h * 4);
    stbi_image_free(pixels);
    return true;
}

// The share of the picture's pixels that are (nearly) black.
double BlackShare(const app::FrameImage& image) {
    size_t black = 0;
    const size_t n = static_cast<size_t>(image.width) * image.height;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = image.rgba.data() + i * 4;
        black += p[0] + p[1] + p[2] < 24 ? 1 : 0;
    }
    return static_cast<double>(black) / static_cast<double>(n);
}

TEST(ScreenshotTourTest, APlayerGoesFromTheMenuThroughTheShopAndTheBriefingToAWonFight) {
    const VirtualDisplay x;
    ASSERT_FALSE(x.display().empty()) << x.failure();
    test::TempDir temp;
    const char* keep = std::getenv("VELMORA_SCREENSHOT_DIR");
    const fs::path shots = keep && *keep ? fs::path(keep) : temp / "shots";
    fs::create_directories(shots);

    // Each picture from a run of its own, all at once: taps on the named buttons once the main
    // menu is up (30 frames apart), or the bot playing mission 1 as a player would.
    std::vector<GameRun> runs{
        {"main_menu", {"--frames", "300"}, {}, {}, -1, -1},  // signed in (the store is seeded below)
        {"shop", {"--press", "CloseEarnings", "--press", "Play", "--frames", "330"}, {}, {}, -1, -1},
        {"mission_select",
         {"--press", "CloseEarnings", "--press", "Play", "--press", "Select", "--frames", "360"},
         {},
         {},
         -1,
         -1},
        {"exit_over_shop",
         {"--press", "CloseEarnings", "--press", "Play", "--back", "--frames", "360"},
         {},
         {},
         -1,
         -1},
        {"briefing",
         {"--press", "CloseEarnings", "--press", "Play", "--press", "Select", "--press", "Mission1",
          "--frames", "800"},
         {},
         {},
         -1,
         -1},
        // The bot steps the game 1/60 s a frame: the fight runs from about frame 580 to 950, and
        // at frame 780 the bot is firing at the zombies.
        {"fight", {"--bot", "--mission", "1", "--frames", "780"}, {}, {}, -1, -1},
        // The bot ends the game once it has seen the mission's end panel.
        {"result", {"--bot", "--mission", "1", "--retries", "0", "--frames", "5000"}, {}, {}, -1, -1},
        // The same fight over the shoulder, and with the controls for the left hand (seeded below).
        {"fight_third_person",
         {"--bot", "--third-person", "--mission", "1", "--frames", "980"},
         {},
         {},
         -1,
         -1},
        {"fight_left_handed", {"--bot", "--mission", "1", "--frames", "780"}, {}, {}, -1, -1},
        // Standing still among the zombies: the fail panel says why.
        {"failed",
         {"--bot", "--idle", "--mission", "1", "--retries", "0", "--frames", "5000"},
         {},
         {},
         -1,
         -1},
        // The same fight on OpenGL ES 3.0, the phone's renderer.
        {"fight_gles", {"--gles", "--bot", "--mission", "1", "--frames", "780"}, {}, {}, -1, -1},
    };
    const fs::path suppressions = LeakSuppressions(temp.path());
    for (GameRun& run : runs) {
        run.data = temp / run.shot;
        fs::create_directories(run.data);
        if (run.shot == "main_menu") {
            auto store = OpenSettingsFile(run.data / "settings.db");
            store->SetInt("UserGameId", 7);
            store->SetString("Email", "player@example.com");
            store->SetInt("PanelCalled", 1);
        }
        if (run.shot == "fight_left_handed")
            OpenSettingsFile(run.data / "settings.db")->SetInt(save::kLeftHanded, 1);
        run.output = temp / (run.shot + ".txt");
        Start(run, x.display(), shots, suppressions);
    }
    for (GameRun& run : runs) Wait(run);  // all of them, before any check can end the test
    for (const GameRun& run : runs) ASSERT_GT(run.pid, 0) << "cannot start " << GameExecutable();

    struct Expect {
        const char* shot;
        std::vector<std::string> lines;   // on the screen
        std::vector<std::string> absent;  // not on it
    };
    const std::vector<Expect> expected{
        {"main_menu",
         {"text \"VELMORA\"", "button Play", "text \"PLAY\"", "text \"FREE COINS\"", "text \"EXIT\"",
          "button Earnings"},
         {"button CloseEarnings"}},
        {"shop",
         {"text \"MP5\"", "button Select", "text \"SELECT\"", "text \" 100\"", "button Right", "button Back"},
         {"button Play", "button Earnings"}},
        {"mission_select",
         {"text \"CHOOSE A MISSION\"", "button Mission1", "button Lock", "button LevelBack"},
         {"button Select"}},
        {"exit_over_shop",
         {"button Select", "text \"Leave the game?\"", "text \"Your Earning $:0.000\"", "button ExitYes",
          "button ExitNo"},
         {}},
        {"briefing",
         {"text \"MISSION BRIEFING\"", "text \"ZOMBIES ATTACKED THE CITY", "button BriefingOK",
          "text \"0/2\""},
         {"button (disabled) BriefingOK"}},
        {"fight",
         {"button PauseButton", "button HealthKit"},
         {"text \"MISSION BRIEFING\"", "text \"MISSION COMPLETE\"", "text \"MISSION FAILED\""}},
        {"result",
         {"text \"MISSION COMPLETE\"", "text \"2/2\"", "text \"Your Earning $:", "button Next",
          "button Home"},
         {"text \"MISSION FAILED\""}},
        {"fight_third_person",
         {"button PauseButton", "button HealthKit"},
         {"text \"MISSION BRIEFING\"", "text \"MISSION FAILED\""}},
        {"fight_left_handed",
         {"button PauseButton", "button HealthKit"},
         {"text \"MISSION BRIEFING\"", "text \"MISSION FAILED\""}},
        {"failed",
         {"text \"MISSION FAILED\"", "text \"YOU DIED\"", "button Restart", "button Home"},
         {"text \"MISSION COMPLETE\""}},
        {"fight_gles",
         {"button PauseButton", "button HealthKit"},
         {"text \"MISSION BRIEFING\"", "text \"MISSION FAILED\""}},
    };
    const auto OutputOf = [&](const std::string& shot) {
        for (const GameRun& run : runs)
            if (run.shot == shot) return ReadText(run.output);
        return std::string();
    };
    for (size_t i = 0; i < runs.size(); ++i) {
        const GameRun& run = runs[i];
        const Expect& e = expected[i];
        SCOPED_TRACE(run.shot);
        const std::string output = ReadText(run.output);
        EXPECT_EQ(run.status, 0) << output;
        const std::string screen = ScreenOf(output);
        ASSERT_FALSE(screen.empty())
            << "the game printed no screen (a run with --bot and no --headless must play in the "
               "window):\n"
            << output;
        for (const std::string& line : e.lines)
            EXPECT_NE(screen.find(line), std::string::npos) << "missing " << line << " on:\n" << screen;
        for (const std::string& line : e.absent)
            EXPECT_EQ(screen.find(line), std::string::npos) << "unexpected " << line << " on:\n" << screen;

        app::FrameImage image;
        ASSERT_TRUE(LoadPng(shots / (run.shot + ".png"), image)) << "no picture";
        EXPECT_EQ(image.width, 640);
        EXPECT_EQ(image.height, 360);
        EXPECT_GT(test::BrightnessSpread(image), 12.0) << "the picture is (nearly) blank";
    }
    // The fight's kill counter counts the mission's two (the last kill shows for two seconds
    // before the result panel), and the world fills the picture behind the heads-up display.
    const std::string fight = ScreenOf(OutputOf("fight"));
    EXPECT_TRUE(fight.find("text \"0/2\"") != std::string::npos ||
                fight.find("text \"1/2\"") != std::string::npos ||
                fight.find("text \"2/2\"") != std::string::npos)
        << fight;
    app::FrameImage picture;
    ASSERT_TRUE(LoadPng(shots / "fight.png", picture));
    EXPECT_LT(BlackShare(picture), 0.2) << "the world is missing behind the heads-up display";
    EXPECT_NE(OutputOf("result").find("\"result\":\"won\""), std::string::npos);

    // On OpenGL ES the game says so at start and draws the same city: the same seed and frames
    // give nearly the desktop renderer's picture (about 2.5 apart in the mean, where another
    // screen of the game is 30 or more; the runs' clocks may part by a frame or two).
    const std::string gles = OutputOf("fight_gles");
    EXPECT_NE(gles.find("context OpenGL ES 3."), std::string::npos) << gles;
    EXPECT_NE(OutputOf("fight").find("context 4."), std::string::npos)
        << "the desktop run is not on OpenGL core";
    app::FrameImage esPicture;
    ASSERT_TRUE(LoadPng(shots / "fight_gles.png", esPicture));
    EXPECT_LT(BlackShare(esPicture), 0.2) << "the world is missing behind the heads-up display on OpenGL ES";
    EXPECT_LT(test::MeanAbsoluteDifference(picture, esPicture), 12.0) << "OpenGL ES draws another picture";
}

}  // namespace
}  // namespace velmora
