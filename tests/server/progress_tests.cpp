// The cloud save: the coin rule and the merge over a table of uploads, the versioned record on
// SQLite and PostgreSQL, and the real server's progress path with the device token.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "server/progress_record.h"
#include "server/progress_store.h"
#include "server_test_support.h"

namespace velmora::server {
namespace {

using nlohmann::json;
using test::EngineTest;

// Noon UTC of 2027-01-04, the server's today in these tests.
const int kToday = *CalendarDay("2027-01-04");
const std::int64_t kNow = kToday * std::int64_t{86'400'000} + 12 * 3'600'000;

ProgressEvent Win(const char* id, int mission, std::int64_t coins) {
    ProgressEvent event;
    event.id = id;
    event.kind = EventKind::Win;
    event.mission = mission;
    event.coins = coins;
    return event;
}

ProgressEvent Purchase(const char* id, int weapon, std::int64_t price) {
    ProgressEvent event;
    event.id = id;
    event.kind = EventKind::Purchase;
    event.weapon = weapon;
    event.coins = -price;
    return event;
}

ProgressEvent Daily(const char* id, const std::string& date, int day, std::int64_t coins) {
    ProgressEvent event;
    event.id = id;
    event.kind = EventKind::Daily;
    event.date = date;
    event.day = day;
    event.coins = coins;
    return event;
}

ProgressUpload Upload(std::vector<ProgressEvent> events, std::int64_t claimedCoins = 0, int unlock = 0) {
    ProgressUpload upload;
    upload.progress = EmptyProgress();
    upload.progress.coins = claimedCoins;
    upload.progress.unlock = unlock;
    upload.events = std::move(events);
    return upload;
}

TEST(ProgressRuleTest, CoinsAreTheSumOfTheEventsWithinTheirLimits) {
    struct Case {
        const char* what;
        std::vector<ProgressEvent> events;
        std::int64_t coins;  // the balance after the upload
        int unlock;          // missions won after it
        std::vector<int> weapons;
        int refused;  // events taken with less than they claimed
    };
    const std::string today = "2027-01-04";
    const std::vector<Case> cases{
        {"wins in order, each within what its mission pays",
         {Win("a:1", 1, 170), Win("a:2", 2, 400), Win("a:3", 3, 400)},
         970,
         3,
         {0},
         0},
        {"a win of a mission not yet open pays nothing",
         {Win("a:1", 1, 170), Win("a:2", 5, 400)},
         170,
         1,
         {0},
         1},
        {"a win claiming more than the mission can pay is held to it",
         {Win("a:1", 1, 5000)},
         MaxWinCoins(1),
         1,
         {0},
         1},
        {"a purchase spends the price and gives the weapon",
         {Win("a:1", 1, 410), Win("a:2", 2, 500), Purchase("a:3", 1, 600)},
         310,
         2,
         {0, 1},
         0},
        {"a purchase without the coins is refused",
         {Win("a:1", 1, 410), Purchase("a:2", 3, 2500)},
         410,
         1,
         {0},
         1},
        {"a purchase paying less than the price is refused",
         {Win("a:1", 1, 410), Purchase("a:2", 1, 1)},
         410,
         1,
         {0},
         1},
        {"the daily reward pays the calendar's day", {Daily("a:1", today, 1, 100)}, 100, 0, {0}, 0},
        {"a daily claim of the seventh day's coins on a first claim pays day one",
         {Daily("a:1", today, 7, 1000)},
         100,
         0,
         {0},
         1},
        {"a daily date far from the server's is refused", {Daily("a:1", "2026-06-01", 1, 100)}, 0, 0, {0}, 1},
        {"two claims of one date pay once",
         {Daily("a:1", today, 1, 100), Daily("a:2", today, 1, 100)},
         100,
         0,
         {0},
         1},
        {"a claim for tomorrow (a time zone ahead) follows today's",
         {Daily("a:1", today, 1, 100), Daily("a:2", "2027-01-05", 2, 150)},
         250,
         0,
         {0},
         0},
    };
    for (const Case& c : cases) {
        const AppliedUpload applied = ApplyProgressUpload(
            EmptyProgress(), LedgerView{false, 0, {}, 0, 0, 0, 0, kToday}, Upload(c.events));
        EXPECT_EQ(applied.progress.coins, c.coins) << c.what;
        EXPECT_EQ(applied.progress.unlock, c.unlock) << c.what;
        EXPECT_EQ(applied.progress.weapons, c.weapons) << c.what;
        int refused = 0;
        for (const auto& outcome : applied.events) refused += outcome.reason.empty() ? 0 : 1;
        EXPECT_EQ(refused, c.refused) << c.what;
    }
}

TEST(ProgressRuleTest, WinsFasterThanAPlayerCanMakeThemAreHeldBack) {
    std::vector<ProgressEvent> wins;
    static const char* ids[] = {"w:1", "w:2", "w:3", "w:4", "w:5", "w:6", "w:7", "w:8"};
    for (int i = 0; i < 8; ++i) wins.push_back(Win(ids[i], 1, 410));
    const AppliedUpload applied =
        ApplyProgressUpload(EmptyProgress(), LedgerView{false, 0, {}, 0, 0, 0, 0, kToday}, Upload(wins));
    EXPECT_EQ(applied.progress.coins, kWinsPerMinute * 410);
}

TEST(ProgressRuleTest, AForgedCopyIsClampedAndSaysWhatItClaimed) {
    Progress kept = EmptyProgress();
    kept.unlock = 3;
    kept.coins = 970;
    kept.missions = {{1, 2, 20.5}, {2, 1, 80}, {3, 1, 150}};
    ProgressUpload forged = Upload({}, /*claimedCoins=*/99'999, /*unlock=*/12);
    forged.progress.missions = {{1, 3, 10}, {2, 1, 90}, {9, 3, 30}};
    forged.progress.weapons = {0, 3};
    forged.progress.equipped = 7;
    const AppliedUpload applied =
        ApplyProgressUpload(kept, LedgerView{true, 970, {}, 0, 0, 0, 0, kToday}, forged);
    EXPECT_EQ(applied.progress.coins, 970);
    EXPECT_EQ(applied.progress.unlock, 3);
    EXPECT_EQ(applied.progress.weapons, std::vector<int>{0});
    EXPECT_EQ(applied.progress.equipped, 4) << "a weapon not bought cannot be chosen";
    ASSERT_EQ(applied.progress.missions.size(), 3u) << "mission 9 was never won";
    // Stars and best times of won missions merge by the most and the least.
    EXPECT_EQ(applied.progress.missions[0].stars, 3);
    EXPECT_DOUBLE_EQ(applied.progress.missions[0].bestSeconds, 10);
    EXPECT_DOUBLE_EQ(applied.progress.missions[1].bestSeconds, 80);
    const std::vector<std::string> expected{"coins 99999 claimed, 970 allowed",
                                            "missions won 12 claimed, 3 seen", "mission 9 not won",
                                            "weapon 3 not bought"};
    EXPECT_EQ(applied.clamped, expected);
}

TEST(ProgressRuleTest, AnOpeningBringsAnOldDevicesProgressOnceAndNoMoreThanItsMissionsPaid) {
    ProgressEvent opening;
    opening.id = "o:1";
    opening.kind = EventKind::Opening;
    opening.unlock = 2;
    opening.weapons = {0, 1, 3};
    opening.coins = 5000;
    const AppliedUpload first =
        ApplyProgressUpload(EmptyProgress(), LedgerView{false, 0, {}, 0, 0, 0, 0, kToday}, Upload({opening}));
    const std::int64_t allowance = MaxWinCoins(1) + MaxWinCoins(2);  // 410 + 500
    // The first weapon bought fits the allowance, the dearer one does not.
    EXPECT_EQ(first.progress.weapons, (std::vector<int>{0, 1}));
    EXPECT_EQ(first.progress.coins, allowance - 600);
    EXPECT_EQ(first.progress.unlock, 2);

    opening.id = "o:2";
    const AppliedUpload second = ApplyProgressUpload(
        first.progress, LedgerView{true, first.progress.coins, {}, 0, 0, 0, 0, kToday}, Upload({opening}));
    EXPECT_EQ(second.progress.coins, first.progress.coins) << "an account with a record takes no opening";
}

TEST(ProgressRecordTest, TheUploadsShapeIsChecked) {
    const std::string good =
        R"({"version":0,"progress":{"coins":10,"unlock":1,"missions":[{"mission":1,"stars":2,"best":12.5}],)"
        R"("weapons":[0],"equipped":4,"settings":{"settings.lookSensitivity":1.5,"settings.touchLayout":"x"}},)"
        R"("events":[{"id":"d:1","kind":"win","mission":1,"coins":170}]})";
    const auto parsed = ParseProgressUpload(good);
    ASSERT_TRUE(parsed) << parsed.error;
    EXPECT_EQ(parsed.value->events.size(), 1u);
    EXPECT_EQ(parsed.value->progress.settings.size(), 2u);
    struct Bad {
        const char* what;
        std::string body;
    };
    auto with = [&](const std::string& from, const std::string& to) {
        std::string body = good;
        body.replace(body.find(from), from.size(), to);
        return body;
    };
    const Bad bad[] = {
        {"not JSON", "{"},
        {"no version", with(R"("version":0,)", "")},
        {"a negative version", with(R"("version":0)", R"("version":-1)")},
        {"negative coins", with(R"("coins":10)", R"("coins":-10)")},
        {"mission 21", with(R"("mission":1,"stars")", R"("mission":21,"stars")")},
        {"four stars", with(R"("stars":2)", R"("stars":4)")},
        {"a best time that is text", with(R"("best":12.5)", R"("best":"fast")")},
        {"an unknown weapon", with(R"("weapons":[0])", R"("weapons":[0,9])")},
        {"a weapon twice", with(R"("weapons":[0])", R"("weapons":[0,0])")},
        {"equipped names no weapon", with(R"("equipped":4)", R"("equipped":5)")},
        {"a device setting (volume) does not follow the account",
         with(R"("settings.lookSensitivity")", R"("settings.soundVolume")")},
        {"an unknown event kind", with(R"("kind":"win")", R"("kind":"gift")")},
        {"an event id with a blank", with(R"("id":"d:1")", R"("id":"d 1")")},
        {"a win spending coins", with(R"("coins":170)", R"("coins":-170)")},
        {"a body over 4 KiB", with(R"("x")", "\"" + std::string(5000, 'x') + "\"")},
    };
    for (const Bad& b : bad) EXPECT_FALSE(ParseProgressUpload(b.body)) << b.what;
}

class ProgressStoreTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped()) return;
        db_ = Database().Open();
        earnings_.emplace(*db_);
        progress_.emplace(*db_);
        account_ = earnings_->Register(2, "ann@example.com", kNow).id;
    }
    std::unique_ptr<sql::Database> db_;
    std::optional<EarningsStore> earnings_;
    std::optional<ProgressStore> progress_;
    std::int32_t account_ = 0;
};

TEST_P(ProgressStoreTest, VersionsGuardTheRecordAndReplayedEventsCountOnce) {
    EXPECT_EQ(progress_->Get(account_)->version, 0);
    EXPECT_FALSE(progress_->Get(0).has_value()) << "no account has id 0";

    ProgressUpload a = Upload({Win("a:1", 1, 170), Win("a:2", 2, 400)}, 570, 2);
    const ProgressPut first = progress_->Put(account_, a, kNow);
    ASSERT_EQ(first.outcome, ProgressPutOutcome::Stored);
    EXPECT_EQ(first.version, 1);
    EXPECT_EQ(first.progress.coins, 570);

    // A second device that had not seen version 1 is told so, and nothing of its upload is taken.
    ProgressUpload b = Upload({Win("b:1", 1, 370)}, 370, 1);
    const ProgressPut conflict = progress_->Put(account_, b, kNow + 1000);
    EXPECT_EQ(conflict.outcome, ProgressPutOutcome::VersionConflict);
    EXPECT_EQ(conflict.version, 1);
    EXPECT_EQ(progress_->Balance(account_), 570);

    // On the version it now knows, its own event counts beside the first device's.
    b.baseVersion = 1;
    const ProgressPut merged = progress_->Put(account_, b, kNow + 2000);
    ASSERT_EQ(merged.outcome, ProgressPutOutcome::Stored);
    EXPECT_EQ(merged.progress.coins, 940);

    // The first device's old copy replayed: its events are known, nothing is doubled.
    a.baseVersion = 2;
    const ProgressPut replay = progress_->Put(account_, a, kNow + 3000);
    ASSERT_EQ(replay.outcome, ProgressPutOutcome::Stored);
    EXPECT_EQ(replay.progress.coins, 940);
    EXPECT_EQ(replay.version, 3);

    const auto kept = progress_->Get(account_);
    EXPECT_EQ(kept->version, 3);
    EXPECT_EQ(kept->progress.unlock, 2);
    EXPECT_EQ(kept->progress.coins, 940);
}

TEST_P(ProgressStoreTest, AForgedUploadIsClampedWithAnAuditRow) {
    ASSERT_EQ(progress_->Put(account_, Upload({Win("a:1", 1, 170)}, 170, 1), kNow).outcome,
              ProgressPutOutcome::Stored);
    ProgressUpload forged = Upload({}, 99'999, 9);
    forged.baseVersion = 1;
    forged.progress.missions = {{9, 3, 12}};
    const ProgressPut put = progress_->Put(account_, forged, kNow + 1000, "198.51.100.4");
    ASSERT_EQ(put.outcome, ProgressPutOutcome::Stored);
    EXPECT_EQ(put.progress.coins, 170);
    EXPECT_EQ(put.progress.unlock, 1);
    EXPECT_TRUE(put.progress.missions.empty());

    const auto audit = earnings_->AuditOf(account_);
    ASSERT_FALSE(audit.empty());
    const AuditEntry& row = audit.back();
    EXPECT_EQ(row.event, "progress clamped");
    EXPECT_EQ(row.clientAddress, "198.51.100.4");
    EXPECT_NE(row.detail.find("coins 99999 claimed, 170 allowed"), std::string::npos) << row.detail;
    EXPECT_NE(row.detail.find("mission 9 not won"), std::string::npos) << row.detail;
}

VELMORA_INSTANTIATE_FOR_ENGINES(ProgressStoreTest);

class ServerProgressTest : public test::RunningServerTest {};

TEST_P(ServerProgressTest, TheProgressPathTakesTheDeviceTokenAndComparesVersions) {
    const auto account = AccountRegisteredAgo("ann@example.com", 60);
    const std::string path = "/public/api/progress/" + std::to_string(account.id);
    const std::string upload =
        R"({"version":0,"progress":{"coins":570,"unlock":2,"missions":[{"mission":1,"stars":3,"best":11.5},)"
        R"({"mission":2,"stars":1,"best":70}],"weapons":[0],"equipped":4,"settings":{"settings.lookSensitivity":1.5}},)"
        R"("events":[{"id":"dev1:1","kind":"win","mission":1,"coins":170},{"id":"dev1:2","kind":"win","mission":2,"coins":400}]})";

    EXPECT_EQ(Server().Get(path).status, 401);
    EXPECT_EQ(Server().Send("PUT", path, upload).status, 401);
    EXPECT_EQ(Server().Send("PUT", path, upload, "0123").status, 401);
    EXPECT_EQ(Server().Send("PUT", path, "{", account.token).status, 400);
    EXPECT_EQ(Server().Post(path, upload, account.token).status, 405);

    const auto empty = Server().Get(path, account.token);
    ASSERT_EQ(empty.status, 200) << empty.body;
    EXPECT_EQ(json::parse(empty.body)["version"], 0);

    const auto stored = Server().Send("PUT", path, upload, account.token);
    ASSERT_EQ(stored.status, 200) << stored.body;
    const json record = json::parse(stored.body);
    EXPECT_EQ(record["version"], 1);
    EXPECT_EQ(record["coins"], 570);
    EXPECT_EQ(record["unlock"], 2);
    EXPECT_EQ(record["missions"][0]["stars"], 3);
    EXPECT_EQ(record["settings"]["settings.lookSensitivity"], 1.5);

    // The same upload again is made from version 0, which is no longer the record's.
    const auto stale = Server().Send("PUT", path, upload, account.token);
    EXPECT_EQ(stale.status, 409);
    EXPECT_EQ(json::parse(stale.body)["version"], 1);

    const auto read = Server().Get(path, account.token);
    EXPECT_EQ(json::parse(read.body), record);
    const auto audit = Operator({"audit", std::to_string(account.id)});
    EXPECT_NE(audit.output.find("progress"), std::string::npos) << audit.output;
}

VELMORA_INSTANTIATE_FOR_ENGINES(ServerProgressTest);

}  // namespace
}  // namespace velmora::server
