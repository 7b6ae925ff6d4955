// Progress that follows the account, end to end: two devices (two data folders) running the game's
// executable against the real earnings server on 127.0.0.1. Device A registers, confirms, wins,
// buys and claims; device B confirms the same address and restores; then both play apart (offline)
// and come back, and the account keeps the most of each without counting a coin twice.
// ctest labels: e2e slow
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/storage/settings_file.h"
#include "support/earnings_server_process.h"
#include "support/game_run.h"
#include "support/temp_dir.h"

namespace velmora::test {
namespace {

using nlohmann::json;

constexpr const char* kAddress = "ann@example.com";

// The server's UTC date: the daily reward's claim must stand within a day of it.
std::string TodayUtc() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday);
    return text;
}

struct Device {
    TempDir data;
    std::vector<std::string> Arguments(const std::string& server, std::vector<std::string> more) const {
        std::vector<std::string> a{"--headless",
                                   "--data-dir",
                                   data.path().string(),
                                   "--config",
                                   (data / "none.conf").string(),
                                   "--earnings-url",
                                   server,
                                   "--today",
                                   TodayUtc()};
        a.insert(a.end(), more.begin(), more.end());
        return a;
    }
    int Int(const std::string& key) const { return OpenSettingsFile(data / "settings.db")->GetInt(key); }
};

class CloudSaveEndToEndTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(server.Started()) << server.Failure(); }

    GameRun Run(const Device& device, std::vector<std::string> more) {
        return RunGame(device.Arguments(server.Address(), std::move(more)));
    }
    void Win(const Device& device, int mission, bool offline = false) {
        std::vector<std::string> more{"--bot", "--mission", std::to_string(mission)};
        if (offline) more.push_back("--offline");
        const GameRun run = Run(device, more);
        ASSERT_FALSE(run.missions.empty());
        ASSERT_EQ(run.missions.back().at("result"), "won") << mission << ": " << run.missions.back().dump();
    }
    // What the account keeps, as the operator's audit and the devices see it through their store.
    std::string Audit(int account) const {
        std::string output;
        server.Operator({"audit", std::to_string(account)}, &output);
        return output;
    }

    EarningsServerProcess server;
};

TEST_F(CloudSaveEndToEndTest, ASecondDeviceRestoresAndTwoDevicesPlayingApartMergeWithoutDoublingCoins) {
    Device a, b;
    // Device A: registers, types the mailed code back, wins missions 1 to 3, claims the day's
    // reward and buys the shotgun (shop index 1, 600 coins).
    ASSERT_EQ(
        Run(a, {"--frames", "600", "--type", std::string("EmailInput=") + kAddress, "--press", "Register"})
            .status,
        0);
    const std::string code = server.LatestCode(kAddress);
    ASSERT_EQ(code.size(), 6u);
    ASSERT_EQ(Run(a, {"--frames", "600", "--press", "Earnings", "--type", "CodeInput=" + code, "--press",
                      "Confirm"})
                  .status,
              0);
    const int account = a.Int("UserGameId");
    ASSERT_GT(account, 0);
    for (int mission : {1, 2, 3}) Win(a, mission);
    ASSERT_EQ(Run(a, {"--frames", "600", "--press", "ClaimReward", "--press", "Play", "--press", "Right",
                      "--press", "Buy"})
                  .status,
              0);
    const int coinsA = a.Int("Coin");
    EXPECT_EQ(a.Int("Gun1"), 1);
    EXPECT_EQ(a.Int("UnlockStatus"), 3);
    EXPECT_GT(a.Int("DailyStreak"), 0);

    // Device B: the same address, its code, and YES to the account's progress. Its first look-up
    // mails a code; the second, a moment later, keeps that code live and shows its field again.
    server.BackdateMailedCodes(account);
    ASSERT_EQ(Run(b, {"--frames", "600", "--press", "AlreadyRegistered", "--type",
                      std::string("AlreadyEmailInput=") + kAddress, "--press", "Verify"})
                  .status,
              0);
    const std::string codeB = server.LatestCode(kAddress);
    const GameRun restored =
        Run(b, {"--frames", "900", "--press", "AlreadyRegistered", "--type",
                std::string("AlreadyEmailInput=") + kAddress, "--press", "Verify", "--type",
                "AlreadyCodeInput=" + codeB, "--press", "AlreadyConfirm", "--press", "RestoreYes"});
    ASSERT_EQ(restored.status, 0) << restored.screen.substr(
        restored.screen.size() > 3000 ? restored.screen.size() - 3000 : 0);
    EXPECT_NE(restored.screen.find("Restore progress: 3 missions, " + std::to_string(coinsA) + " coins?"),
              std::string::npos)
        << restored.screen;
    for (const char* key : {"Coin", "UnlockStatus", "Gun1", "Stars1", "Stars2", "Stars3", "DailyStreak"})
        EXPECT_EQ(b.Int(key), a.Int(key)) << key;
    EXPECT_EQ(b.Int("UserGameId"), account);

    // Apart: A wins mission 4 and B replays mission 1, both offline; then each comes back online
    // (a menu start uploads what is pending), A once more to take B's part.
    Win(a, 4, /*offline=*/true);
    const int paidA = a.Int("Coin") - coinsA;
    Win(b, 1, /*offline=*/true);
    const int paidB = b.Int("Coin") - coinsA;
    ASSERT_GT(paidA, 0);
    ASSERT_GT(paidB, 0);
    // (A press keeps the frames to the wall clock while the upload is under way.)
    for (const Device* device : {&a, &b, &a})
        ASSERT_EQ(Run(*device, {"--frames", "300", "--press", "Play"}).status, 0);
    const int merged = coinsA + paidA + paidB;
    EXPECT_EQ(a.Int("Coin"), merged) << "each side's win once, nothing doubled";
    EXPECT_EQ(b.Int("Coin"), merged);
    EXPECT_EQ(a.Int("UnlockStatus"), 4);
    EXPECT_EQ(b.Int("UnlockStatus"), 4) << "the most missions of the two";
    EXPECT_EQ(b.Int("Stars4"), a.Int("Stars4"));

    // Replaying old copies changes nothing: a device run again with nothing new leaves the ledger.
    ASSERT_EQ(Run(b, {"--frames", "300", "--press", "Play"}).status, 0);
    EXPECT_EQ(b.Int("Coin"), merged);
    EXPECT_EQ(Audit(account).find("progress clamped"), std::string::npos) << Audit(account);

    // A copy edited by hand (coins raised, a mission not played) grants nothing: the device gets
    // the ledger's coins back and the audit says what it claimed.
    {
        auto store = OpenSettingsFile(b.data / "settings.db");
        store->SetInt("Coin", 99'999);
        store->SetInt("UnlockStatus", 12);
        store->SetInt("Stars9", 3);
    }
    ASSERT_EQ(Run(b, {"--frames", "300", "--press", "Play"}).status, 0);
    EXPECT_EQ(b.Int("Coin"), merged);
    const std::string audit = Audit(account);
    EXPECT_NE(audit.find("progress clamped"), std::string::npos) << audit;
    EXPECT_NE(audit.find("coins 99999 claimed, " + std::to_string(merged) + " allowed"), std::string::npos)
        << audit;
    EXPECT_NE(audit.find("mission 9 not won"), std::string::npos) << audit;
}

}  // namespace
}  // namespace velmora::test
