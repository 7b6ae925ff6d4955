// Progress that follows the account: the coin events this device makes (each under an id it gives
// it once, stored in the same commit as the coins), the copy of the progress it uploads, and how
// it takes the account's copy back (the most of each thing; coins as the server's ledger has them
// plus the events still on their way).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/ui/text.h"

namespace velmora {
class HttpRequest;
class SettingsStore;
}  // namespace velmora

namespace velmora::Apis {

// A change of coins, as the server's ledger takes it: "win" (mission), "purchase" (weapon, the shop
// index; coins negative), "daily" (date, day), "video", "start".
struct CoinEvent {
    std::string kind{};
    int coins = 0;
    int mission = 0;
    int weapon = 0;
    std::string date{};
    int day = 0;
};

// Gives the device its name on first use; a store that held progress from before gets an "opening"
// event for it, so that the account's copy counts what was there.
void EnsureJournal(SettingsStore& store);
// Appends the event to the pending list; call it inside the batch that changes the coins.
void RecordCoinEvent(SettingsStore& store, const CoinEvent& event);

// The upload: the version last taken, this device's progress and up to 32 pending events (their
// ids in `sentIds`).
std::string ProgressUploadBody(const SettingsStore& store, std::vector<std::string>* sentIds);
// Takes the account's copy into the store, in one commit: the events in `sentIds` are taken off
// the pending list; missions, stars and best times by the most; weapons as the copy owns them
// (with those bought in events still pending); coins are the copy's plus the pending events'.
// `restoring` also takes the chosen weapon and the player's settings, and drops this device's
// starting coins. Without `withCoins` the coins
// and the pending list stay as they are: a record that answered a conflict may already hold events
// whose own reply is still on its way, and counting them twice until it arrives would show too many.
void TakeProgressRecord(SettingsStore& store, const nlohmann::json& record,
                        const std::vector<std::string>& sentIds, bool restoring, bool withCoins = true);
// "Restore progress: 12 missions, 3,450 coins?"
std::string RestoreQuestion(const nlohmann::json& record);

// The component in both scenes that keeps the account's copy in step.
class CloudSave : public Component {
  public:
    Ref<GameObject> restorePanel;  // "RestorePanel", with RestoreYes and RestoreNo
    Ref<Text> restoreText;

    void Awake() override;
    // Each scene's start sends what is still pending (events made offline, or an upload that failed).
    void Start() override;
    // Uploads this device's progress when the account keeps it here; an upload asked for while one
    // runs follows it.
    void Upload();
    // After this device proved the account's address: asks the account's copy and offers it when
    // there is one; with none, this device's progress becomes the account's.
    void OfferRestore();
    void RestoreYes();
    void RestoreNo();

    // The instance in the active scene, or nothing.
    static CloudSave* Find(Engine& engine);
    // True while this device keeps the signed-in account's copy in step.
    static bool Linked(const SettingsStore& store);

  private:
    Routine Sync();
    Routine Fetch();

    bool syncing_ = false;
    bool again_ = false;
    nlohmann::json offered_;
};

}  // namespace velmora::Apis
