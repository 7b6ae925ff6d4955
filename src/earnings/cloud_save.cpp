// The cloud save on the device: the coin journal, the upload and taking the account's copy.
#include "earnings/cloud_save.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

#include "earnings/account_request.h"
#include "earnings/api_manager.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/save_keys.h"
#include "platform/http/http.h"
#include "platform/http/http_request.h"

namespace velmora::Apis {

namespace {

using nlohmann::json;

constexpr int kMissions = 20;
constexpr int kShopWeapons = 4;
constexpr std::array<int, kShopWeapons> kWeaponNumbers{4, 3, 6, 7};
constexpr std::size_t kEventsPerUpload = 32;

// The player's settings that follow the account, with the kind the store keeps them as.
enum class Kind { Int, Float, String };
struct PlayerKey {
    std::string_view key;
    Kind kind;
};
constexpr std::array<PlayerKey, 12> kPlayerKeys{{
    {save::kLookSensitivity, Kind::Float},
    {save::kAimSensitivity, Kind::Float},
    {save::kInvertLook, Kind::Int},
    {save::kAutoFire, Kind::Int},
    {save::kLeftHanded, Kind::Int},
    {save::kControlOpacity, Kind::Float},
    {save::kPadSensitivity, Kind::Float},
    {save::kPadInvert, Kind::Int},
    {save::kAimHold, Kind::Int},
    {save::kSecondFire, Kind::Int},
    {save::kLookCurve, Kind::Int},
    {save::kTouchLayout, Kind::String},
}};

json Pending(const SettingsStore& store) {
    json pending = json::parse(store.GetString(save::kProgressPending, "[]"), nullptr, false);
    return pending.is_array() ? pending : json::array();
}

std::vector<int> OwnedWeapons(const SettingsStore& store) {
    std::vector<int> owned{0};
    for (int i = 1; i < kShopWeapons; ++i)
        if (store.GetInt(save::Gun(i)) > 0) owned.push_back(i);
    return owned;
}

int HighestWon(const SettingsStore& store) {
    return std::clamp(std::max(store.GetInt(save::kUnlock), store.GetInt(save::kUnlockStatus)), 0, kMissions);
}

// A mission's stars and best time as the store keeps them (0 and 0 for a store from before stars).
struct StoredMission {
    int stars = 0;
    float best = 0;
};
StoredMission ReadMission(const SettingsStore& store, int mission) {
    const float best = store.GetFloat(save::BestTime(mission));
    return {std::clamp(store.GetInt(save::Stars(mission)), 0, 3), std::isfinite(best) && best > 0 ? best : 0};
}

std::string NewDeviceName() {
    std::random_device random;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string name;
    for (int i = 0; i < 16; ++i) name += kHex[random() % 16];
    return name;
}

std::string GroupDigits(long long value) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(static_cast<size_t>(i), ",");
    return value < 0 ? "-" + digits : digits;
}

std::string ProgressUrl() {
    return ApiManager::Instance().RecieveDatabaseUrl + "progress/" +
           std::to_string(ApiManager::Instance().GetUserGameId());
}

}  // namespace

void EnsureJournal(SettingsStore& store) {
    if (!store.GetString(save::kProgressDevice).empty()) return;
    SettingsBatch batch(store);
    store.SetString(save::kProgressDevice, NewDeviceName());
    const int coins = store.GetInt(save::kCoin);
    const int won = HighestWon(store);
    const std::vector<int> weapons = OwnedWeapons(store);
    if (coins <= 0 && won == 0 && weapons.size() == 1) return;
    // Progress from before the journal: the server takes it once, within what its missions paid.
    json event = {{"id", store.GetString(save::kProgressDevice) + ":0"},
                  {"kind", "opening"},
                  {"coins", std::max(0, coins)},
                  {"unlock", won},
                  {"weapons", weapons}};
    json pending = Pending(store);
    pending.push_back(event);
    store.SetString(save::kProgressPending, pending.dump());
}

void RecordCoinEvent(SettingsStore& store, const CoinEvent& event) {
    EnsureJournal(store);
    const int number = store.GetInt(save::kProgressSequence) + 1;
    json entry = {{"id", store.GetString(save::kProgressDevice) + ":" + std::to_string(number)},
                  {"kind", event.kind},
                  {"coins", event.coins}};
    if (event.kind == "win") entry["mission"] = event.mission;
    if (event.kind == "purchase") entry["weapon"] = event.weapon;
    if (event.kind == "daily") {
        entry["date"] = event.date;
        entry["day"] = event.day;
    }
    json pending = Pending(store);
    pending.push_back(entry);
    store.SetInt(save::kProgressSequence, number);
    store.SetString(save::kProgressPending, pending.dump());
}

std::string ProgressUploadBody(const SettingsStore& store, std::vector<std::string>* sentIds) {
    json missions = json::array();
    for (int mission = 1; mission <= kMissions; ++mission) {
        const StoredMission record = ReadMission(store, mission);
        if (record.stars > 0 || record.best > 0)
            missions.push_back({{"mission", mission}, {"stars", record.stars}, {"best", record.best}});
    }
    int equipped = store.GetInt(save::kEquipeItem);
    if (std::find(kWeaponNumbers.begin(), kWeaponNumbers.end(), equipped) == kWeaponNumbers.end())
        equipped = kWeaponNumbers[0];
    json settings = json::object();
    for (const PlayerKey& k : kPlayerKeys) {
        if (!store.HasKey(k.key)) continue;
        const std::string key(k.key);
        if (k.kind == Kind::String) {
            const std::string text = store.GetString(k.key);
            if (text.size() <= 1024) settings[key] = text;
        } else if (k.kind == Kind::Float) {
            const float value = store.GetFloat(k.key);
            if (std::isfinite(value)) settings[key] = value;
        } else {
            settings[key] = store.GetInt(k.key);
        }
    }
    json events = json::array();
    for (const json& event : Pending(store)) {
        if (events.size() >= kEventsPerUpload) break;
        events.push_back(event);
        if (sentIds) sentIds->push_back(event.value("id", std::string()));
    }
    json body = {{"version", store.GetInt(save::kProgressVersion)},
                 {"progress",
                  {{"coins", std::max(0, store.GetInt(save::kCoin))},
                   {"unlock", HighestWon(store)},
                   {"missions", missions},
                   {"weapons", OwnedWeapons(store)},
                   {"equipped", equipped},
                   {"settings", settings}}},
                 {"events", events}};
    return body.dump();
}

void TakeProgressRecord(SettingsStore& store, const json& record, const std::vector<std::string>& sentIds,
                        bool restoring, bool withCoins) {
    if (!record.is_object()) return;
    SettingsBatch take(store);
    json pending = json::array();
    long long pendingCoins = 0;
    std::vector<int> boughtMeanwhile;
    for (const json& event : Pending(store)) {
        const std::string id = event.value("id", std::string());
        if (std::find(sentIds.begin(), sentIds.end(), id) != sentIds.end()) continue;
        // The starting coins of a device that takes the account's copy: the account had its own.
        if (restoring && event.value("kind", std::string()) == "start") continue;
        pendingCoins += event.value("coins", 0);
        if (event.value("kind", std::string()) == "purchase")
            boughtMeanwhile.push_back(event.value("weapon", 0));
        pending.push_back(event);
    }
    if (withCoins) {
        store.SetString(save::kProgressPending, pending.dump());
        const long long coins = record.value("coins", 0LL) + pendingCoins;
        store.SetInt(save::kCoin, static_cast<int>(std::clamp<long long>(coins, 0, INT32_MAX)));
    }

    const int won = std::clamp(record.value("unlock", 0), 0, kMissions);
    if (store.GetInt(save::kUnlockStatus) < won) store.SetInt(save::kUnlockStatus, won);
    if (store.GetInt(save::kUnlock) < won) store.SetInt(save::kUnlock, won);
    // A win was paid with the stored bonus after the first one; the account's first win counts too.
    if (won > 0 && store.GetInt(save::kMission) < 200) store.SetInt(save::kMission, 200);
    for (const json& m : record.value("missions", json::array())) {
        const int mission = m.value("mission", 0);
        if (mission < 1 || mission > kMissions) continue;
        StoredMission local = ReadMission(store, mission);
        const int stars = std::clamp(std::max(local.stars, m.value("stars", 0)), 0, 3);
        if (stars != local.stars) store.SetInt(save::Stars(mission), stars);
        const float best = m.value("best", 0.0f);
        if (best > 0 && (local.best <= 0 || best < local.best)) store.SetFloat(save::BestTime(mission), best);
    }
    std::vector<int> owned = record.value("weapons", std::vector<int>{0});
    owned.insert(owned.end(), boughtMeanwhile.begin(), boughtMeanwhile.end());
    for (int i = 1; i < kShopWeapons; ++i) {
        const bool own = std::find(owned.begin(), owned.end(), i) != owned.end();
        if (own != (store.GetInt(save::Gun(i)) > 0)) store.SetInt(save::Gun(i), own ? 1 : 0);
    }
    store.SetInt(save::Gun(0), 1);
    // The chosen weapon: the account's on a restore, and whenever this device's is not owned.
    const int equipped = record.value("equipped", kWeaponNumbers[0]);
    auto ownsNumber = [&](int number) {
        for (int i = 0; i < kShopWeapons; ++i)
            if (kWeaponNumbers[static_cast<size_t>(i)] == number)
                return std::find(owned.begin(), owned.end(), i) != owned.end() || i == 0;
        return false;
    };
    if ((restoring || !ownsNumber(store.GetInt(save::kEquipeItem))) && ownsNumber(equipped))
        store.SetInt(save::kEquipeItem, equipped);
    if (restoring) {
        const json settings = record.value("settings", json::object());
        for (const PlayerKey& k : kPlayerKeys) {
            const auto it = settings.find(std::string(k.key));
            if (it == settings.end()) continue;
            if (k.kind == Kind::String && it->is_string()) store.SetString(k.key, it->get<std::string>());
            if (k.kind == Kind::Float && it->is_number()) store.SetFloat(k.key, it->get<float>());
            if (k.kind == Kind::Int && it->is_number())
                store.SetInt(k.key, static_cast<int>(it->get<double>()));
        }
    }
    // The daily reward's last claim: the later of the two, so no date is claimed twice.
    const json daily = record.value("daily", json::object());
    const std::string date = daily.value("date", std::string());
    if (date.size() == 10 && date > store.GetString(save::kDailyClaimDate)) {
        store.SetString(save::kDailyClaimDate, date);
        store.SetInt(save::kDailyStreak, daily.value("day", 1));
    }
    store.SetInt(save::kProgressVersion, record.value("version", 0));
}

std::string RestoreQuestion(const json& record) {
    const int missions = record.value("unlock", 0);
    return "Restore progress: " + std::to_string(missions) + (missions == 1 ? " mission, " : " missions, ") +
           GroupDigits(record.value("coins", 0LL)) + " coins?";
}

void CloudSave::Awake() {
    EnsureJournal(Settings());
}

void CloudSave::Start() {
    Upload();
}

CloudSave* CloudSave::Find(Engine& engine) {
    return engine.FindObjectOfType<CloudSave>();
}

bool CloudSave::Linked(const SettingsStore& store) {
    const int id = store.GetInt(save::kUserGameId);
    return id > 0 && store.GetInt(save::kProgressLinked) == id && ApiManager::Instance().HasDeviceToken();
}

void CloudSave::Upload() {
    if (!Linked(Settings()) || !ApiManager::Instance().isInternetAvailable()) return;
    if (syncing_) {
        again_ = true;
        return;
    }
    StartCoroutine(Sync());
}

Routine CloudSave::Sync() {
    syncing_ = true;
    // A conflict (another device uploaded first) is taken in and the upload made again on it.
    for (int attempt = 0; attempt < 3; ++attempt) {
        again_ = false;
        std::vector<std::string> sent;
        const std::string body = ProgressUploadBody(Settings(), &sent);
        HttpHeaders headers = ApiManager::Instance().WithDeviceToken({{"Content-Type", "application/json"}});
        auto request = HttpRequest::Create("PUT", ProgressUrl(), headers, body);
        bool conflict = false;
        Routine exchange = AwaitReply(
            request, {.failed =
                          [&](const HttpRequest& failed) {
                              if (failed.responseCode() != 409) return;
                              conflict = true;
                              const json record = json::parse(failed.text(), nullptr, false);
                              TakeProgressRecord(Settings(), record, {}, false, /*withCoins=*/false);
                          },
                      .read =
                          [&](const HttpRequest& reply) {
                              const json record = json::parse(reply.text(), nullptr, false);
                              if (record.is_object()) TakeProgressRecord(Settings(), record, sent, false);
                          }});
        co_await exchange;
        if (!conflict && !again_) break;
    }
    syncing_ = false;
}

void CloudSave::OfferRestore() {
    if (Settings().GetInt(save::kUserGameId) <= 0 || !ApiManager::Instance().HasDeviceToken()) return;
    StartCoroutine(Fetch());
}

Routine CloudSave::Fetch() {
    auto request = Http::Get(ProgressUrl(), ApiManager::Instance().WithDeviceToken());
    json record;
    Routine exchange = AwaitReply(request, {.read = [&](const HttpRequest& reply) {
                                      record = json::parse(reply.text(), nullptr, false);
                                  }});
    co_await exchange;
    if (!record.is_object()) co_return;
    if (record.value("version", 0) <= 0) {
        // The account keeps nothing yet: this device's progress becomes its copy.
        Settings().SetInt(save::kProgressLinked, Settings().GetInt(save::kUserGameId));
        Upload();
        co_return;
    }
    offered_ = record;
    if (restoreText) restoreText->text = RestoreQuestion(record);
    if (restorePanel) restorePanel->SetActive(true);
}

void CloudSave::RestoreYes() {
    if (restorePanel) restorePanel->SetActive(false);
    if (!offered_.is_object()) return;
    {
        SettingsBatch take(Settings());
        TakeProgressRecord(Settings(), offered_, {}, true);
        Settings().SetInt(save::kProgressLinked, Settings().GetInt(save::kUserGameId));
    }
    offered_ = json();
    // This device's own events (starting coins, wins before it was bound) go to the account's ledger.
    Upload();
}

void CloudSave::RestoreNo() {
    // Not on this device: it keeps its own progress and uploads nothing until asked again.
    if (restorePanel) restorePanel->SetActive(false);
    offered_ = json();
}

}  // namespace velmora::Apis
