// The touch-controls input layer and the settings file.
#include "platform/core/input.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/core/config.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "support/temp_dir.h"

namespace velmora {
namespace {

// Feeds key, button and axis changes into Input and checks how long each one lasts, then reads a
// settings file through Config. With an engine, changes made between frames are seen by the next
// Update, and Frame ends the input frame afterwards. Without one, the test has to call EndFrame
// itself.
TEST(InputTest, DownLastsOneFrameAndHeldLastsUntilReleased) {
    Engine engine;
    struct Watcher : Component {
        std::vector<std::string> seen;
        void Update() override {
            const Input& in = Controls();
            seen.push_back(std::string(in.GetKey(KeyCode::Escape) ? "held" : "-") +
                           (in.GetKeyDown(KeyCode::Escape) ? "+down" : "") +
                           (in.GetKeyUp(KeyCode::Escape) ? "+up" : ""));
        }
    };
    auto* w = engine.CreateObject("w")->AddComponent<Watcher>();
    engine.input.SetKey(KeyCode::Escape, true);
    engine.Frame(1.0f / 60);
    engine.Frame(1.0f / 60);
    engine.input.SetKey(KeyCode::Escape, false);
    engine.Frame(1.0f / 60);
    // A tap is a press that releases itself: the next frame sees "held+down" and the one after it
    // "-+up", with no second call.
    engine.input.TapKey(KeyCode::Escape);
    engine.Frame(1.0f / 60);
    engine.Frame(1.0f / 60);
    EXPECT_EQ(w->seen, (std::vector<std::string>{"held+down", "held", "-+up", "held+down", "-+up"}));
}

TEST(InputTest, LookDeltasResetEachFrameButStickAxesStay) {
    Input in;
    in.SetAxis("Horizontal", 1);
    in.SetAxis("Mouse X", 3);
    in.TapButton("Fire");
    EXPECT_TRUE(in.GetButtonDown("Fire"));
    in.EndFrame();
    EXPECT_FLOAT_EQ(in.GetAxis("Horizontal"), 1);
    EXPECT_FLOAT_EQ(in.GetAxis("Mouse X"), 0);
    EXPECT_FALSE(in.GetButton("Fire"));
    EXPECT_TRUE(in.GetButtonUp("Fire"));
    // An axis nobody has set reads as 0 instead of failing.
    EXPECT_FLOAT_EQ(in.GetAxis("never set"), 0);
}

TEST(ConfigTest, ReadsKeyValueLinesWithComments) {
    test::TempDir dir;
    const auto file = dir.path() / "velmora.conf";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // LoadFile opens the file.
    std::ofstream(file) << "# the earnings server\nearnings_url = http://127.0.0.1:9000  # local\n"
                           "http_timeout_ms=2500\nbroken line\n";
    Debug::LogCapture capture;
    Config config;
    EXPECT_TRUE(config.LoadFile(file));
    EXPECT_EQ(config.GetString("earnings_url", ""), "http://127.0.0.1:9000");
    EXPECT_DOUBLE_EQ(config.GetNumber("http_timeout_ms", 0), 2500);
    EXPECT_DOUBLE_EQ(config.GetNumber("missing", 7), 7);
    // The line without an equals sign is logged and passed over; loading still succeeds and the
    // other keys are kept.
    EXPECT_TRUE(capture.Contains("expected 'key = value'"));
    EXPECT_TRUE(config.LoadFile(dir.path() / "absent.conf"));  // no file: the defaults
}

}  // namespace
}  // namespace velmora
