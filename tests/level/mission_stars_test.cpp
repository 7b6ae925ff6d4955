// Stars and best times: the star rule over a table of finishes, the record a run of wins leaves, and
// a store written before stars existed.
#include <gtest/gtest.h>

#include "level/mission_stars.h"
#include "platform/storage/settings_file.h"
#include "support/temp_dir.h"

namespace velmora {
namespace {

struct FinishCase {
    const char* what;
    MissionFinish finish;
    int stars;
    float seconds;
};

class StarRuleTest : public ::testing::TestWithParam<FinishCase> {};

TEST_P(StarRuleTest, StarsAndWinningTime) {
    const FinishCase& c = GetParam();
    EXPECT_EQ(StarsFor(c.finish), c.stars) << c.what;
    EXPECT_FLOAT_EQ(WinningSeconds(c.finish), c.seconds) << c.what;
}

// {limit, left, kills, heads, kits}
INSTANTIATE_TEST_SUITE_P(
    Finishes, StarRuleTest,
    ::testing::Values(
        FinishCase{"a bare win, little time left", {120, 10, 5, 0, 1}, 1, 110},
        FinishCase{"exactly half the time left", {120, 60, 5, 0, 1}, 2, 60},
        FinishCase{"just under half the time left", {120, 59.9f, 5, 0, 1}, 1, 60.1f},
        FinishCase{"half the kills by head shot, no kit, slow", {120, 10, 6, 3, 0}, 2, 110},
        FinishCase{"an odd kill count needs the larger half", {120, 10, 5, 2, 0}, 1, 110},
        FinishCase{"head shots but a kit taken", {120, 100, 6, 6, 1}, 2, 20},
        FinishCase{"everything", {90, 80, 2, 1, 0}, 3, 10},
        FinishCase{"a win with no kills counted gives no skill star", {90, 80, 0, 0, 0}, 2, 10},
        FinishCase{"the clock overrun by the result delay reads no negative time", {30, 31, 2, 2, 0}, 3, 0}));

TEST(MissionRecordTest, ARunOfWinsKeepsTheMostStarsAndTheFastestTime) {
    struct Win {
        int stars;
        float seconds;
        bool newBest;
        int starsAfter;
        float bestAfter;
    };
    // The first win is a best; a slower one keeps the time but may raise the stars; a faster one
    // with fewer stars keeps the stars and takes the time; an equal time is no new best.
    const Win wins[] = {
        {1, 80, true, 1, 80}, {3, 95, false, 3, 80}, {1, 42.5f, true, 3, 42.5f}, {2, 42.5f, false, 3, 42.5f}};
    MissionRecord record;
    EXPECT_FALSE(record.Won());
    for (const Win& win : wins) {
        const RecordedWin after = RecordWin(record, win.stars, win.seconds);
        EXPECT_EQ(after.newBest, win.newBest) << win.seconds;
        EXPECT_EQ(after.record.stars, win.starsAfter);
        EXPECT_FLOAT_EQ(after.record.bestSeconds, win.bestAfter);
        record = after.record;
    }
}

TEST(MissionRecordTest, AStoreFromBeforeStarsReadsNoStarsAndKeepsWhatItHeld) {
    test::TempDir dir;
    {
        auto old = OpenSettingsFile(dir / "settings.db");
        old->SetInt("Coin", 3450);
        old->SetInt("Unlock", 12);
        old->SetInt("UnlockStatus", 12);
    }
    auto store = OpenSettingsFile(dir / "settings.db");
    for (int mission = 1; mission <= 20; ++mission) {
        const MissionRecord record = ReadMissionRecord(*store, mission);
        EXPECT_EQ(record.stars, 0);
        EXPECT_EQ(record.bestSeconds, 0);
    }
    EXPECT_EQ(TotalStars(*store), 0);
    EXPECT_EQ(BestTimeText(ReadMissionRecord(*store, 3).bestSeconds), "-");

    WriteMissionRecord(*store, 3, {2, 41.25f});
    WriteMissionRecord(*store, 7, {3, 65});
    store.reset();
    store = OpenSettingsFile(dir / "settings.db");
    EXPECT_EQ(TotalStars(*store), 5);
    EXPECT_EQ(BestTimeText(ReadMissionRecord(*store, 3).bestSeconds), "41.2 s");
    EXPECT_EQ(store->GetInt("Coin"), 3450);
    // Out-of-range values written by hand are read within the rule's range.
    store->SetInt("Stars4", 9);
    store->SetFloat("BestTime4", -3);
    EXPECT_EQ(ReadMissionRecord(*store, 4).stars, 3);
    EXPECT_EQ(ReadMissionRecord(*store, 4).bestSeconds, 0);
}

}  // namespace
}  // namespace velmora
