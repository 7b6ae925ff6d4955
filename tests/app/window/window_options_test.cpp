// The command line's window options.
#include "app/window/options.h"

#include <gtest/gtest.h>

namespace velmora::app {
namespace {

TEST(WindowOptionsTest, ReadsTheWindowAndItsScreenshot) {
    auto parsed = ParseOptions(
        {"--window", "640x360", "--screenshot", "/tmp/menu.png", "--fullscreen", "--frame-stats"});
    ASSERT_TRUE(std::holds_alternative<Options>(parsed));
    const Options& o = std::get<Options>(parsed);
    EXPECT_EQ(o.windowWidth, 640);
    EXPECT_EQ(o.windowHeight, 360);
    EXPECT_EQ(o.screenshot, "/tmp/menu.png");
    EXPECT_TRUE(o.fullscreen);
    EXPECT_TRUE(o.frameStats);
    EXPECT_FALSE(o.headless);
}

TEST(WindowOptionsTest, TheDefaultWindowIsTheReferenceCanvas) {
    const Options o = std::get<Options>(ParseOptions({}));
    EXPECT_EQ(o.windowWidth, 1280);
    EXPECT_EQ(o.windowHeight, 720);
    EXPECT_FALSE(o.screenshot);
}

TEST(WindowOptionsTest, RejectsWhatItCannotUse) {
    for (const auto& args : std::vector<std::vector<std::string>>{{"--window"},
                                                                  {"--window", "big"},
                                                                  {"--window", "1280"},
                                                                  {"--window", "1280x"},
                                                                  {"--window", "100x100"},
                                                                  {"--window", "-1280x720"},
                                                                  {"--screenshot"},
                                                                  {"--headless", "--screenshot", "x.png"}}) {
        EXPECT_TRUE(std::holds_alternative<ParseError>(ParseOptions(args))) << args.back();
    }
}

}  // namespace
}  // namespace velmora::app
