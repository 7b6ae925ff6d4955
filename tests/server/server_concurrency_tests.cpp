// Bursts of concurrent uploads for one account against the real server, and two server processes
// on one database: every upload answered, the credits reported add up to the play time stored,
// and no account is credited more than the game claimed or the clock allows.
// ctest labels: e2e
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "client_reader.h"
#include "server_test_support.h"

namespace velmora::server::test {
namespace {

struct BurstResult {
    int answered = 0;
    std::int64_t creditedSum = 0;
    std::vector<std::string> failures;
};

// `claims[i]` uploaded by thread i, all at once, to the servers in turn.
BurstResult Burst(const std::vector<const ServerProcess*>& servers, const TestAccount& account,
                  const std::vector<std::int64_t>& claims) {
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::mutex mutex;
    BurstResult result;
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < claims.size(); ++i) {
        threads.emplace_back([&, i] {
            const ServerProcess& server = *servers[i % servers.size()];
            ++ready;
            while (!go) std::this_thread::yield();
            const auto reply =
                server.Post("/public/api/update?", UpdatingPersonBody(account.id, claims[i]), account.token);
            std::lock_guard lock(mutex);
            const auto entries = ReplyEntries(reply.body);
            if (reply.status != 200 || entries.size() != 3) {
                result.failures.push_back(std::to_string(reply.status) + " " + reply.body);
                return;
            }
            ++result.answered;
            result.creditedSum += IntegerEntry(Cleaned(entries[1], {Clean::Trim}));
        });
    }
    while (ready < static_cast<int>(claims.size())) std::this_thread::yield();
    go = true;
    for (auto& thread : threads) thread.join();
    return result;
}

int PlaySeconds(const ServerProcess& server, const TestAccount& account) {
    return ReadSignIn(server.Get("/public/api/display/" + std::to_string(account.id), account.token).body)
        ->playSeconds;
}

// The bursts test the row lock that keeps racing uploads apart, not the limit of uploads per
// account, which is lifted here.
std::vector<std::string> UnlimitedUploads() {
    return {"--uploads-per-minute", "1000000"};
}

class ServerConcurrency : public RunningServerTest {
  protected:
    std::vector<std::string> ExtraArguments() const override { return UnlimitedUploads(); }
};

TEST_P(ServerConcurrency, ADuplicatedUploadBurstIsCreditedExactlyOnce) {
    const auto id = AccountRegisteredAgo("ann@example.com", 1000);
    const auto result = Burst({&Server()}, id, std::vector<std::int64_t>(48, 600));
    EXPECT_TRUE(result.failures.empty()) << result.failures.front();
    EXPECT_EQ(result.answered, 48);
    EXPECT_EQ(result.creditedSum, 600);
    EXPECT_EQ(PlaySeconds(Server(), id), 600);
}

TEST_P(ServerConcurrency, ABurstOfDifferentTotalsLosesNoCreditAndAddsNoneTooMany) {
    const auto id = AccountRegisteredAgo("ann@example.com", 1000);
    std::vector<std::int64_t> claims;
    for (std::int64_t i = 1; i <= 48; ++i) claims.push_back(10 * i);
    const auto result = Burst({&Server()}, id, claims);
    EXPECT_TRUE(result.failures.empty()) << result.failures.front();
    EXPECT_EQ(result.answered, 48);
    const int held = PlaySeconds(Server(), id);
    EXPECT_EQ(held, result.creditedSum);
    EXPECT_LE(held, 480);
    // The first upload the server took had 1000 s of clock behind it, so its claim was credited.
    EXPECT_GE(held, 10);
}

TEST_P(ServerConcurrency, TwoServerProcessesShareOneDatabaseSafely) {
    // A second process on the same database, started while the first is serving: it finds the
    // schema made and serves the same accounts.
    ServerProcess second(Database().Url(), Database().Folder() / "second.log", UnlimitedUploads());
    const auto id = AccountRegisteredAgo("ann@example.com", 1000);
    const auto same = Burst({&Server(), &second}, id, std::vector<std::int64_t>(40, 700));
    EXPECT_TRUE(same.failures.empty()) << same.failures.front();
    EXPECT_EQ(same.creditedSum, 700);
    EXPECT_EQ(PlaySeconds(second, id), 700);

    std::vector<std::int64_t> rising;
    for (int i = 1; i <= 40; ++i) rising.push_back(700 + i);
    const auto result = Burst({&Server(), &second}, id, rising);
    EXPECT_TRUE(result.failures.empty()) << result.failures.front();
    EXPECT_EQ(PlaySeconds(Server(), id), 700 + result.creditedSum);
    EXPECT_LE(PlaySeconds(Server(), id), 740);

    // Registrations of one address through both processes: one account.
    std::atomic<int> created{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 10; ++i) {
        threads.emplace_back([&, i] {
            const ServerProcess& server = i % 2 ? second : Server();
            const auto reading =
                ReadRegistration(server.Post("/public/api/store?", PersonBody("bob@example.com")).body);
            created += reading && reading->successMessage;
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(created, 1);
    EXPECT_EQ(Accounts().size(), 2u);
    EXPECT_EQ(second.Stop(), 0) << second.Log();
}

// Two processes starting at the same moment on an empty database both create the schema.
TEST_P(ServerConcurrency, TwoProcessesStartingTogetherBothServe) {
    std::optional<ServerProcess> a, b;
    std::thread starter([&] { a.emplace(Database().Url(), Database().Folder() / "a.log"); });
    b.emplace(Database().Url(), Database().Folder() / "b.log");
    starter.join();
    ASSERT_TRUE(a && b);
    const auto created = a->Post("/public/api/store?", PersonBody("carol@example.com"));
    const int id = *ReadRegistration(created.body)->id;
    EXPECT_EQ(b->Get("/public/api/display/" + std::to_string(id), created.deviceToken).status, 200);
    EXPECT_EQ(a->Stop(), 0) << a->Log();
    EXPECT_EQ(b->Stop(), 0) << b->Log();
}

VELMORA_INSTANTIATE_FOR_ENGINES(ServerConcurrency);

}  // namespace
}  // namespace velmora::server::test
