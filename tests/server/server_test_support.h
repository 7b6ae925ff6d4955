// What the tests of the running server share: request bodies as the game writes them, and a
// fixture with the server started on the test's database.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "server/clock.h"
#include "server/earnings_store.h"
#include "server_process.h"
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

inline std::int64_t WallMs() {
    return SystemClock().NowMs();
}

// The server on a fresh database of the test's engine; stopped (and its clean exit checked) at
// the end of the test.
class RunningServerTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped()) return;
        server_.emplace(Database().Url(), Database().Folder() / "server.log");
    }
    void TearDown() override {
        if (!server_) return;
        const int exitCode = server_->Stop();
        EXPECT_EQ(exitCode, 0) << "the server did not stop cleanly:\n" << server_->Log();
        if (HasFailure()) std::cerr << "server log:\n" << server_->Log();
    }

    ServerProcess& Server() { return *server_; }

    // An account written straight into the database as if registered `secondsAgo` ago, so that
    // the real clock of the server allows that much play without the test waiting for it.
    std::int32_t AccountRegisteredAgo(const std::string& email, std::int64_t secondsAgo) {
        auto db = Database().Open(1);
        EarningsStore store(*db);
        return store.Register(2, email, WallMs() - secondsAgo * 1000).id;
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
