// What the tests of the running server share: request bodies as the game writes them, and a
// fixture with the server started on the test's database.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "server/clock.h"
#include "server/earnings_store.h"
#include "server/secrets.h"
#include "server_process.h"
#include "support/smtp_sink.h"
#include "test_database.h"

namespace velmora::server::test {

inline std::string PersonBody(const std::string& email) {
    return R"({"game_id":2,"email":")" + email + R"(","time_played":10,"total_cash":0.001,"cash_out":0})";
}

inline std::string UpdatingPersonBody(std::int64_t id, std::int64_t timePlayed,
                                      const std::string& cash = "0.001") {
    return R"({"id":)" + std::to_string(id) + R"(,"time_played":)" + std::to_string(timePlayed) +
           R"(,"total_cash":)" + cash + "}";
}

inline std::string ConfirmationBody(const std::string& email, const std::string& code) {
    return R"({"email":")" + email + R"(","code":")" + code + R"("})";
}

inline std::int64_t WallMs() {
    return SystemClock().NowMs();
}

// An account and the token of a device bound to it.
struct TestAccount {
    std::int32_t id = 0;
    std::string token;
};

// Proves the account's address as a typed-back code does, binding one more device; its token.
inline std::string ProveAddress(EarningsStore& store, std::int32_t id, std::int64_t atMs,
                                std::optional<std::string> replacingToken = std::nullopt) {
    store.StoreCode(id, CodeDigest(id, "123456"), "127.0.0.1", atMs);
    const std::string token = NewDeviceToken();
    std::optional<std::string> replacing;
    if (replacingToken) replacing = Sha256Hex(*replacingToken);
    const auto outcome = store.Confirm(id, CodeDigest(id, "123456"), NewDevice{Sha256Hex(token), "127.0.0.1"},
                                       replacing, 5, atMs);
    EXPECT_EQ(outcome, ConfirmOutcome::Confirmed);
    return token;
}

// As if the codes mailed to the account so far had gone two hours ago: its back-off is over and
// the next look-up mails a fresh code.
inline void EndCodeBackOff(const TestDatabase& database, std::int32_t accountId) {
    auto db = database.Open(1);
    sql::Transact(*db, sql::Access::Write, [&](sql::Session& session) {
        return session.Execute(
            "UPDATE audit SET at_ms = at_ms - 7200000 WHERE account_id = $1 AND event = 'code mailed'",
            {accountId});
    });
}

// The code of the newest mail to `to` in a mail folder or maildir; empty when none went there.
inline std::string LatestCode(const std::filesystem::path& folder, const std::string& to) {
    return velmora::test::LatestCodeUnder(folder, to);
}

// The server on a fresh database of the test's engine; stopped (and its clean exit checked) at
// the end of the test.
class RunningServerTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped()) return;
        std::vector<std::string> arguments{"--mail-dir", MailFolder().string()};
        const auto extra = ExtraArguments();
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        server_.emplace(Database().Url(), Database().Folder() / "server.log", arguments);
    }
    // Settings of the server beyond its database and mail folder.
    virtual std::vector<std::string> ExtraArguments() const { return {}; }
    void TearDown() override {
        if (!server_) return;
        const int exitCode = server_->Stop();
        EXPECT_EQ(exitCode, 0) << "the server did not stop cleanly:\n" << server_->Log();
        if (HasFailure()) std::cerr << "server log:\n" << server_->Log();
    }

    ServerProcess& Server() { return *server_; }
    std::filesystem::path MailFolder() { return Database().Folder() / "mail"; }

    // An account written straight into the database as if registered `secondsAgo` ago, so that
    // the real clock of the server allows that much play without the test waiting for it; with one
    // device, and its address proved when asked.
    TestAccount AccountRegisteredAgo(const std::string& email, std::int64_t secondsAgo, bool proved = false) {
        auto db = Database().Open(1);
        EarningsStore store(*db);
        const std::string token = NewDeviceToken();
        const std::int64_t atMs = WallMs() - secondsAgo * 1000;
        const auto id = store.Register(2, email, atMs, NewDevice{Sha256Hex(token), "127.0.0.1"}).id;
        if (!proved) return {id, token};
        return {id, ProveAddress(store, id, atMs, token)};
    }

    // Registered through the server as the game registers: the id and the token of its reply.
    TestAccount RegisteredThroughServer(const std::string& email) {
        const auto reply = Server().Post("/public/api/store?", PersonBody(email));
        const std::regex created(R"(^\["Successfully",(\d+)\]$)");
        std::smatch match;
        if (reply.status != 200 || !std::regex_match(reply.body, match, created)) {
            ADD_FAILURE() << "registration of " << email << " answered " << reply.status << " " << reply.body;
            return {};
        }
        return {static_cast<std::int32_t>(std::stol(match[1])), reply.deviceToken};
    }

    std::vector<Account> Accounts() {
        auto db = Database().Open(1);
        return EarningsStore(*db).ListAccounts();
    }

    CommandOutput Operator(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin() + 1, {"--db", Database().Url()});
        return RunServerCommand(arguments, Database().Folder());
    }

  private:
    std::optional<ServerProcess> server_;
};

}  // namespace velmora::server::test
