// The operator commands of velmora-earnings-server run as processes on the test's database.
#include <gtest/gtest.h>

#include "server_test_support.h"

namespace velmora::server::test {
namespace {

class ServerOperator : public EngineTest {
  protected:
    CommandOutput Run(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin() + 1, {"--db", Database().Url()});
        return RunServerCommand(arguments, Database().Folder());
    }
    std::int32_t NewAccount(const std::string& email, std::int64_t playSeconds) {
        auto db = Database().Open(1);
        EarningsStore store(*db);
        const std::int64_t now = WallMs();
        const auto id = store.Register(2, email, now - playSeconds * 1000 - 1000).id;
        store.RecordUpload(id, playSeconds, now);
        return id;
    }
};

TEST_P(ServerOperator, ListsAccountsWithPlayTimeAndCash) {
    const auto ann = NewAccount("ann@example.com", 90'061);
    NewAccount("bob@example.com", 0);
    const auto listing = Run({"accounts"});
    ASSERT_EQ(listing.exitCode, 0) << listing.output;
    EXPECT_NE(listing.output.find(std::to_string(ann)), std::string::npos) << listing.output;
    EXPECT_NE(listing.output.find("ann@example.com"), std::string::npos);
    EXPECT_NE(listing.output.find("bob@example.com"), std::string::npos);
    // Whole hours, not wrapped at a day; cash of 90,061 s.
    EXPECT_NE(listing.output.find("25:01:01"), std::string::npos) << listing.output;
    EXPECT_NE(listing.output.find("1.501017"), std::string::npos) << listing.output;
    EXPECT_NE(listing.output.find("2 accounts"), std::string::npos);
}

TEST_P(ServerOperator, RefusesNoticesItCannotDeliver) {
    const auto ann = NewAccount("ann@example.com", 0);
    EXPECT_EQ(Run({"notice", "--account", "1", "--text", "hi"}).exitCode, ann == 1 ? 0 : 1);
    EXPECT_EQ(Run({"notice", "--account", std::to_string(ann), "--text", "   "}).exitCode, 2);
    EXPECT_EQ(Run({"notice", "--account", std::to_string(ann), "--text", "bad \xff byte"}).exitCode, 2);
    EXPECT_EQ(Run({"notice", "--account", std::to_string(ann), "--text", std::string(1001, 'x')}).exitCode,
              2);
    const auto posted = Run({"notice", "--account", std::to_string(ann), "--text", "Hello, again"});
    EXPECT_EQ(posted.exitCode, 0) << posted.output;
    EXPECT_NE(posted.output.find("first comma"), std::string::npos) << posted.output;
}

TEST_P(ServerOperator, SettlesOnlyWaitingRequests) {
    const auto ann = NewAccount("ann@example.com", 650'000);
    const auto settle = [&](std::int32_t id) {
        return Run(
            {"settle", "--account", std::to_string(id), "--operator", "maria", "--reference", "bank-2291"});
    };
    const auto unknown = settle(ann == 5 ? 6 : 5);
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_NE(unknown.output.find("no account"), std::string::npos) << unknown.output;
    EXPECT_EQ(settle(ann).exitCode, 1);
    // Who paid and under which reference is part of the settlement.
    EXPECT_EQ(Run({"settle", "--account", std::to_string(ann)}).exitCode, 2);
    {
        auto db = Database().Open(1);
        EarningsStore store(*db);
        ProveAddress(store, ann, WallMs());
        ASSERT_EQ(store.RequestCashOut(ann, WallMs()), CashOutOutcome::Accepted);
    }
    const auto waiting = Run({"cashouts"});
    EXPECT_NE(waiting.output.find("10.833333"), std::string::npos) << waiting.output;
    EXPECT_NE(waiting.output.find("pending"), std::string::npos) << waiting.output;
    EXPECT_EQ(settle(ann).exitCode, 0);
    EXPECT_NE(Run({"cashouts"}).output.find("0 requests"), std::string::npos);
    EXPECT_NE(Run({"cashouts", "--all"}).output.find("1 request"), std::string::npos);

    const auto audit = Run({"audit", std::to_string(ann)});
    ASSERT_EQ(audit.exitCode, 0) << audit.output;
    EXPECT_NE(audit.output.find("by maria, reference bank-2291"), std::string::npos) << audit.output;
    EXPECT_EQ(Run({"audit", std::to_string(ann == 5 ? 6 : 5)}).exitCode, 1);
    EXPECT_EQ(Run({"audit"}).exitCode, 2);
}

VELMORA_INSTANTIATE_FOR_ENGINES(ServerOperator);

TEST(ServerOperatorUsage, RefusesBadArgumentsAndBadStorage) {
    velmora::test::TempDir folder;
    const auto usage = RunServerCommand({"settle"}, folder.path());
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_NE(usage.output.find("usage:"), std::string::npos);
    EXPECT_EQ(RunServerCommand({"--help"}, folder.path()).exitCode, 0);
    const auto badUrl =
        RunServerCommand({"accounts", "--db", "postgresql://user:hunter2@127.0.0.1:1/x"}, folder.path());
    EXPECT_EQ(badUrl.exitCode, 1);
    EXPECT_EQ(badUrl.output.find("hunter2"), std::string::npos) << badUrl.output;
    const auto missing = RunServerCommand(
        {"accounts", "--db", "sqlite:" + (folder.path() / "typo.sqlite").string()}, folder.path());
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "typo.sqlite"));
    // The server refuses to start on storage it cannot open.
    const auto server =
        RunServerCommand({"--listen", "127.0.0.1:0", "--db", "sqlite:/nonexistent/x.sqlite"}, folder.path());
    EXPECT_EQ(server.exitCode, 1) << server.output;
}

}  // namespace
}  // namespace velmora::server::test
