// Many players at once against the real server for a few seconds: one process on SQLite, two
// processes sharing PostgreSQL with every player's requests spread over both. Nothing may fail,
// and the play time held at the end must be exactly what the credit rule allows for what the
// players sent.
// ctest labels: e2e slow
#include <iostream>
#include <numeric>
#include <optional>

#include <gtest/gtest.h>

#include "server_load_driver.h"
#include "server_test_support.h"

namespace velmora::server::test {
namespace {

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += "  " + line + "\n";
    return text;
}

// One address stands for every player here: the per-address limits are lifted.
const std::vector<std::string> kUnlimited{"--registrations-per-minute", "1000000", "--lookups-per-minute",
                                          "1000000"};

class ServerLoad : public RunningServerTest {
  protected:
    std::vector<std::string> ExtraArguments() const override { return kUnlimited; }
};

TEST_P(ServerLoad, ManyPlayersAtOnceGetEveryReplyAndExactlyTheCreditTheRuleAllows) {
    std::optional<ServerProcess> second;
    LoadOptions options;
    options.servers.push_back("http://127.0.0.1:" + std::to_string(Server().Port()));
    if (GetParam() == Engine::Postgres) {
        std::vector<std::string> arguments{"--mail-dir", MailFolder().string()};
        arguments.insert(arguments.end(), kUnlimited.begin(), kUnlimited.end());
        second.emplace(Database().Url(), Database().Folder() / "second.log", arguments);
        options.servers.push_back("http://127.0.0.1:" + std::to_string(second->Port()));
    }
    // Fewer players than the server's 16 workers: each kept-alive connection holds one.
    options.players = 12;
    options.duration = std::chrono::milliseconds(4000);
    options.tag = "ctest";
    const LoadReport report = RunLoad(options);
    std::cout << "[ load     ] " << report.windowRequests << " requests in " << report.windowSeconds
              << " s, p50 " << report.PercentileMs(50) << " ms, p99 " << report.PercentileMs(99) << " ms; "
              << report.heldSeconds << " s of play held\n";

    EXPECT_EQ(report.failures, 0) << Joined(report.failureSamples);
    EXPECT_TRUE(report.violations.empty()) << Joined(report.violations);
    ASSERT_EQ(report.accountIds.size(), 12u);
    for (const char* kind : {"register", "upload", "sign-in", "verify", "notices"})
        EXPECT_GT(report.requestsByKind.count(kind) ? report.requestsByKind.at(kind) : 0, 12) << kind;

    // Totals within real time stand in full; totals ahead of it are held back to real time.
    EXPECT_EQ(report.honestPlayers, 9);
    EXPECT_GT(report.honestClaimedSeconds, 0);
    EXPECT_EQ(report.honestHeldSeconds, report.honestClaimedSeconds);
    EXPECT_LE(report.fastHeldSeconds, report.fastAllowedSeconds);
    EXPECT_GT(report.fastHeldSeconds, 0);
    EXPECT_EQ(report.reportedCreditSeconds, report.heldSeconds)
        << "every credit reported once, none unreported";

    // The database itself holds the same sum, and no account more than the players made.
    const auto accounts = Accounts();
    EXPECT_EQ(accounts.size(), 12u);
    const std::int64_t stored =
        std::accumulate(accounts.begin(), accounts.end(), std::int64_t{0},
                        [](std::int64_t sum, const Account& a) { return sum + a.playSeconds; });
    EXPECT_EQ(stored, report.heldSeconds);

    if (second) {
        EXPECT_EQ(second->Stop(), 0) << second->Log();
    }
}

VELMORA_INSTANTIATE_FOR_ENGINES(ServerLoad);

}  // namespace
}  // namespace velmora::server::test
