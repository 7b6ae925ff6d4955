// The command line: serving by default, the four operator commands, and refusals.
#include <gtest/gtest.h>

#include "server/command_line.h"

namespace velmora::server {
namespace {

CommandLine Parse(std::initializer_list<std::string_view> arguments) {
    return ParseCommandLine(arguments);
}

TEST(ServerCommandLine, ServesWithDefaults) {
    const auto line = Parse({});
    EXPECT_TRUE(line.error.empty());
    EXPECT_EQ(line.command, Command::Serve);
    EXPECT_EQ(line.host, "127.0.0.1");
    EXPECT_EQ(line.port, 8088);
    EXPECT_EQ(line.database, "sqlite:velmora-earnings.db");
}

TEST(ServerCommandLine, ReadsTheServingOptions) {
    const auto line =
        Parse({"--listen", "0.0.0.0:9000", "--db", "postgresql://u@h:5432/d", "--threads", "4"});
    ASSERT_TRUE(line.error.empty()) << line.error;
    EXPECT_EQ(line.host, "0.0.0.0");
    EXPECT_EQ(line.port, 9000);
    EXPECT_EQ(line.database, "postgresql://u@h:5432/d");
    EXPECT_EQ(line.threads, 4u);
    const auto proxied = Parse(
        {"--trusted-proxy", "127.0.0.1", "--trusted-proxy", "::1", "--max-connections-per-address", "32"});
    EXPECT_EQ(proxied.trustedProxies, (std::vector<std::string>{"127.0.0.1", "::1"}));
    EXPECT_EQ(proxied.maxConnectionsPerAddress, 32u);
    const auto ipv6 = Parse({"--listen", "[::1]:0"});
    EXPECT_EQ(ipv6.host, "::1");
    EXPECT_EQ(ipv6.port, 0);
}

TEST(ServerCommandLine, ReadsTheOperatorCommands) {
    const auto notice = Parse({"notice", "--db", "sqlite:x", "--account", "42", "--text", "Hi, you"});
    ASSERT_TRUE(notice.error.empty()) << notice.error;
    EXPECT_EQ(notice.command, Command::Notice);
    EXPECT_EQ(notice.account, 42);
    EXPECT_EQ(notice.text, "Hi, you");
    EXPECT_EQ(Parse({"settle", "--account", "7"}).command, Command::Settle);
    EXPECT_TRUE(Parse({"cashouts", "--all"}).all);
    EXPECT_EQ(Parse({"accounts"}).command, Command::Accounts);
    EXPECT_EQ(Parse({"--help"}).command, Command::Help);
}

TEST(ServerCommandLine, RefusesWhatItDoesNotUnderstand) {
    const std::vector<std::vector<std::string_view>> refused = {{"--listen", "127.0.0.1"},
                                                                {"--listen", "127.0.0.1:65536"},
                                                                {"--listen", "::1:80"},
                                                                {"--threads", "0"},
                                                                {"--threads", "x"},
                                                                {"--trusted-proxy", "nginx"},
                                                                {"--trusted-proxy", "10.0.0.0/8"},
                                                                {"--max-connections-per-address", "0"},
                                                                {"--db"},
                                                                {"frobnicate"},
                                                                {"notice", "--account", "4"},
                                                                {"notice", "--text", "x"},
                                                                {"settle"},
                                                                {"settle", "--account", "0"},
                                                                {"settle", "--account", "-3"},
                                                                {"accounts", "--all"},
                                                                {"accounts", "--listen", "127.0.0.1:1"},
                                                                {"--account", "4"}};
    for (const auto& arguments : refused) {
        EXPECT_FALSE(ParseCommandLine(arguments).error.empty()) << arguments.size() << " " << arguments[0];
    }
}

}  // namespace
}  // namespace velmora::server
