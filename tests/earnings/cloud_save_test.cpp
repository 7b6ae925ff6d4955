// The cloud save on the device: the coin journal and how the account's copy is taken back.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "earnings/cloud_save.h"
#include "platform/core/settings_store.h"

namespace velmora::Apis {
namespace {

using nlohmann::json;

json PendingOf(const SettingsStore& store) {
    return json::parse(store.GetString("progress.pending", "[]"));
}

TEST(CloudSaveJournalTest, AStoreFromBeforeTheJournalOpensWithWhatItHeldAndEventsGetIdsOnce) {
    auto store = SettingsStore::InMemory();
    store->SetInt("Coin", 3450);
    store->SetInt("UnlockStatus", 12);
    store->SetInt("Gun2", 1);
    EnsureJournal(*store);
    EnsureJournal(*store);
    RecordCoinEvent(*store, {.kind = "win", .coins = 410, .mission = 3});
    RecordCoinEvent(*store, {.kind = "purchase", .coins = -600, .weapon = 1});
    const json pending = PendingOf(*store);
    ASSERT_EQ(pending.size(), 3u);
    const std::string device = store->GetString("progress.device");
    EXPECT_EQ(device.size(), 16u);
    EXPECT_EQ(pending[0], (json{{"id", device + ":0"},
                                {"kind", "opening"},
                                {"coins", 3450},
                                {"unlock", 12},
                                {"weapons", {0, 2}}}));
    EXPECT_EQ(pending[1]["id"], device + ":1");
    EXPECT_EQ(pending[2],
              (json{{"id", device + ":2"}, {"kind", "purchase"}, {"coins", -600}, {"weapon", 1}}));

    auto fresh = SettingsStore::InMemory();
    EnsureJournal(*fresh);
    EXPECT_EQ(PendingOf(*fresh).size(), 0u) << "nothing to open with";
}

TEST(CloudSaveJournalTest, TheUploadCarriesTheProgressAndAtMost32Events) {
    auto store = SettingsStore::InMemory();
    for (int i = 0; i < 40; ++i) RecordCoinEvent(*store, {.kind = "video", .coins = 500});
    store->SetInt("Coin", 20'000);
    store->SetInt("Unlock", 2);
    store->SetInt("Stars2", 3);
    store->SetFloat("BestTime2", 31.5f);
    store->SetInt("EquipeItem", 6);
    store->SetFloat("settings.lookSensitivity", 1.5f);
    store->SetFloat("settings.soundVolume", 0.2f);  // the device's own: stays here
    std::vector<std::string> sent;
    const json body = json::parse(ProgressUploadBody(*store, &sent));
    EXPECT_EQ(body["events"].size(), 32u);
    EXPECT_EQ(sent.size(), 32u);
    EXPECT_EQ(body["progress"]["coins"], 20'000);
    EXPECT_EQ(body["progress"]["unlock"], 2);
    EXPECT_EQ(body["progress"]["missions"], (json{{{"mission", 2}, {"stars", 3}, {"best", 31.5}}}));
    EXPECT_EQ(body["progress"]["equipped"], 6);
    EXPECT_EQ(body["progress"]["settings"], (json{{"settings.lookSensitivity", 1.5}}));
}

TEST(CloudSaveRecordTest, TheAccountsCopyIsTakenByTheMostOfEachAndTheLedgersCoins) {
    auto store = SettingsStore::InMemory();
    EnsureJournal(*store);  // a fresh install: every coin after this is in the journal
    store->SetInt("Coin", 900);
    store->SetInt("Unlock", 5);
    store->SetInt("UnlockStatus", 5);
    store->SetInt("Stars1", 1);
    store->SetFloat("BestTime1", 20);
    store->SetInt("Stars2", 3);
    store->SetFloat("BestTime2", 50);
    store->SetInt("EquipeItem", 4);
    RecordCoinEvent(*store, {.kind = "win", .coins = 410, .mission = 1});       // sent
    RecordCoinEvent(*store, {.kind = "purchase", .coins = -600, .weapon = 1});  // made since
    const json pending = PendingOf(*store);
    const std::vector<std::string> sent{pending[0]["id"].get<std::string>()};
    const json record = {
        {"version", 7},
        {"coins", 3450},
        {"unlock", 3},
        {"missions",
         {{{"mission", 1}, {"stars", 3}, {"best", 25.0}}, {{"mission", 2}, {"stars", 1}, {"best", 40.0}}}},
        {"weapons", {0, 3}},
        {"equipped", 7},
        {"daily", {{"date", "2027-01-04"}, {"day", 3}}},
        {"settings", {{"settings.invertLook", 1}}}};

    TakeProgressRecord(*store, record, sent, /*restoring=*/false);
    EXPECT_EQ(store->GetInt("Coin"), 3450 - 600) << "the ledger's coins and the purchase on its way";
    EXPECT_EQ(PendingOf(*store).size(), 1u);
    EXPECT_EQ(store->GetInt("UnlockStatus"), 5) << "missions open only rise";
    EXPECT_EQ(store->GetInt("Stars1"), 3);
    EXPECT_FLOAT_EQ(store->GetFloat("BestTime1"), 20);
    EXPECT_EQ(store->GetInt("Stars2"), 3);
    EXPECT_FLOAT_EQ(store->GetFloat("BestTime2"), 40);
    EXPECT_EQ(store->GetInt("Gun1"), 1) << "bought in an event still pending";
    EXPECT_EQ(store->GetInt("Gun3"), 1);
    EXPECT_EQ(store->GetInt("EquipeItem"), 4) << "this device's choice stands outside a restore";
    EXPECT_EQ(store->GetInt("settings.invertLook"), 0);
    EXPECT_EQ(store->GetString("DailyClaimDate"), "2027-01-04");
    EXPECT_EQ(store->GetInt("progress.version"), 7);

    // A conflict's record leaves the coins alone; a restore takes the choice and the settings.
    store->SetInt("Coin", 1234);
    TakeProgressRecord(*store, record, {}, false, /*withCoins=*/false);
    EXPECT_EQ(store->GetInt("Coin"), 1234);
    TakeProgressRecord(*store, record, {}, /*restoring=*/true);
    EXPECT_EQ(store->GetInt("EquipeItem"), 7);
    EXPECT_EQ(store->GetInt("settings.invertLook"), 1);
    EXPECT_EQ(RestoreQuestion(json{{"unlock", 12}, {"coins", 3450}}),
              "Restore progress: 12 missions, 3,450 coins?");
}

}  // namespace
}  // namespace velmora::Apis
