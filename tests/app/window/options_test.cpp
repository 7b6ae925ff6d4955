// The command line of the velmora executable.
#include "app/window/options.h"

#include <gtest/gtest.h>

namespace velmora::app {
namespace {

TEST(OptionsTest, ReadsTheHeadlessBoot) {
    auto parsed = ParseOptions({"--headless", "--frames", "240", "--data-dir", "/tmp/x", "--earnings-url",
                                "http://127.0.0.1:9000", "--offline", "--seed", "7"});
    ASSERT_TRUE(std::holds_alternative<Options>(parsed));
    const Options& o = std::get<Options>(parsed);
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.frames, 240);
    EXPECT_EQ(o.dataDir, "/tmp/x");
    EXPECT_EQ(o.earningsUrl, "http://127.0.0.1:9000");
    EXPECT_TRUE(o.offline);
    EXPECT_EQ(o.seed, 7u);
}

TEST(OptionsTest, ReadsTheBotsRun) {
    auto parsed = ParseOptions({"--headless", "--bot", "--missions", "all", "--idle", "--mission", "7",
                                "--retries", "0", "--seed", "5"});
    ASSERT_TRUE(std::holds_alternative<Options>(parsed));
    const Options& o = std::get<Options>(parsed);
    ASSERT_TRUE(o.bot);
    EXPECT_TRUE(o.bot->allMissions);
    EXPECT_TRUE(o.bot->idle);
    EXPECT_EQ(o.bot->mission, 7);
    EXPECT_EQ(o.bot->retries, 0);
    EXPECT_EQ(o.bot->seed, 5u);  // the run's seed
    auto soak = ParseOptions({"--headless", "--bot", "--missions", "all", "--soak", "10"});
    ASSERT_TRUE(std::holds_alternative<Options>(soak));
    EXPECT_EQ(std::get<Options>(soak).soakLoops, 10);
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"--mission", "0"},
                                               {"--mission", "21"},
                                               {"--missions", "some"},
                                               {"--retries", "-1"},
                                               {"--retries", "x"},
                                               {"--bot", "--soak", "3"},
                                               {"--bot", "--missions", "all", "--soak", "0"}})
        EXPECT_TRUE(std::holds_alternative<ParseError>(ParseOptions(args))) << args[0] << " " << args[1];
}

TEST(OptionsTest, KeepsPressesAndTypingInTheirOrder) {
    auto parsed =
        ParseOptions({"--press", "CloseEarnings", "--type", "EmailInput=a=b@c.co", "--press", "Register"});
    ASSERT_TRUE(std::holds_alternative<Options>(parsed));
    const auto& actions = std::get<Options>(parsed).actions;
    ASSERT_EQ(actions.size(), 3u);
    EXPECT_EQ(actions[0].name, "CloseEarnings");
    EXPECT_FALSE(actions[0].text);
    EXPECT_EQ(actions[1].name, "EmailInput");
    EXPECT_EQ(actions[1].text, "a=b@c.co");  // the text after the first '='
    EXPECT_EQ(actions[2].name, "Register");
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"--type"}, {"--type", "EmailInput"}, {"--type", "=x"}})
        EXPECT_TRUE(std::holds_alternative<ParseError>(ParseOptions(args))) << args.back();
}

TEST(OptionsTest, ReadsTheScreensDensityAndSafeArea) {
    auto parsed = ParseOptions({"--window", "2340x1080", "--dpi", "403", "--safe-area", "90,0,60,30"});
    ASSERT_TRUE(std::holds_alternative<Options>(parsed));
    const Options& o = std::get<Options>(parsed);
    EXPECT_EQ(o.dpi, 403);
    EXPECT_EQ(o.safeArea, (std::array<int, 4>{90, 0, 60, 30}));
}

TEST(OptionsTest, RejectsWhatItCannotUse) {
    for (const auto& args : std::vector<std::vector<std::string>>{{"--frames"},
                                                                  {"--frames", "ten"},
                                                                  {"--frames", "-1"},
                                                                  {"--data-dir"},
                                                                  {"--earnings-url", "ftp://x"},
                                                                  {"--bogus"},
                                                                  {"--frames", "--headless"},
                                                                  {"--dpi", "20"},
                                                                  {"--dpi", "many"},
                                                                  {"--safe-area", "1,2,3"},
                                                                  {"--safe-area", "1,2,3,-4"},
                                                                  {"--safe-area", "1,2,3,4,5"}}) {
        auto parsed = ParseOptions(args);
        EXPECT_TRUE(std::holds_alternative<ParseError>(parsed)) << args[0];
    }
}

}  // namespace
}  // namespace velmora::app
