// The cloud save's rule and its tables.
#include "server/progress_store.h"

#include <algorithm>

namespace velmora::server {

namespace {

using sql::Access;
using sql::Session;

constexpr std::int64_t kMinuteMs = 60'000;
constexpr std::int64_t kDayMs = 24 * 60 * kMinuteMs;

bool Owns(const std::vector<int>& weapons, int index) {
    return std::find(weapons.begin(), weapons.end(), index) != weapons.end();
}

int ShopIndexOf(int weaponNumber) {
    for (std::size_t i = 0; i < kWeaponNumbers.size(); ++i)
        if (kWeaponNumbers[i] == weaponNumber) return static_cast<int>(i);
    return -1;
}

void AddWeapon(std::vector<int>& weapons, int index) {
    if (!Owns(weapons, index)) weapons.push_back(index);
    std::sort(weapons.begin(), weapons.end());
}

// What an opening event may bring: every mission up to its unlock won once at the most a win pays,
// less the prices of the weapons it owned.
std::int64_t OpeningAllowance(int unlock) {
    std::int64_t allowance = 0;
    for (int mission = 1; mission <= unlock; ++mission) allowance += MaxWinCoins(mission);
    return allowance;
}

std::string Plural(std::int64_t n, std::string_view one) {
    return std::to_string(n) + " " + std::string(one) + (n == 1 ? "" : "s");
}

}  // namespace

Progress EmptyProgress() {
    Progress progress;
    progress.weapons = {0};
    return progress;
}

AppliedUpload ApplyProgressUpload(const Progress& kept, const LedgerView& ledger,
                                  const ProgressUpload& upload) {
    AppliedUpload applied;
    Progress& merged = applied.progress;
    merged = kept;
    if (merged.weapons.empty()) merged.weapons = {0};
    std::int64_t balance = ledger.balance;
    int winsMinute = ledger.winsLastMinute, winsDay = ledger.winsLastDay;
    int videos = ledger.videosLastDay, starts = ledger.startsLastDay;
    bool openingTaken = ledger.hasRecord;

    for (const ProgressEvent& event : upload.events) {
        if (ledger.knownIds.contains(event.id)) continue;  // an event sent before counts once
        EventOutcome outcome{event, 0, {}};
        switch (event.kind) {
            case EventKind::Win:
                if (event.mission > merged.unlock + 1) {
                    outcome.reason = "mission " + std::to_string(event.mission) + " is not open";
                } else if (winsMinute >= kWinsPerMinute || winsDay >= kWinsPerDay) {
                    outcome.reason = "more wins than a player makes in the time";
                } else {
                    outcome.credited = std::min<std::int64_t>(event.coins, MaxWinCoins(event.mission));
                    merged.unlock = std::max(merged.unlock, event.mission);
                    ++winsMinute;
                    ++winsDay;
                    if (outcome.credited < event.coins) outcome.reason = "more than the mission pays";
                }
                break;
            case EventKind::Purchase: {
                const std::int64_t price = kWeaponPrices[static_cast<std::size_t>(event.weapon)];
                if (Owns(merged.weapons, event.weapon)) {
                    outcome.reason = "the weapon was owned already";
                } else if (-event.coins < price) {
                    outcome.reason = "less than the price";
                } else if (balance < price) {
                    outcome.reason = "not enough coins";
                } else {
                    outcome.credited = -price;
                    AddWeapon(merged.weapons, event.weapon);
                }
                break;
            }
            case EventKind::Daily: {
                const int date = *CalendarDay(event.date);
                const auto last = CalendarDay(merged.dailyDate);
                if (date < ledger.today - 1 || date > ledger.today + 1) {
                    outcome.reason = "a date more than a day from the server's";
                } else if (last && date <= *last) {
                    outcome.reason = "a date claimed already";
                } else {
                    const bool consecutive = last && date == *last + 1 && merged.dailyDay >= 1;
                    const int day =
                        consecutive ? merged.dailyDay % static_cast<int>(kDailyCoins.size()) + 1 : 1;
                    outcome.credited =
                        std::min<std::int64_t>(event.coins, kDailyCoins[static_cast<std::size_t>(day - 1)]);
                    if (outcome.credited < event.coins) outcome.reason = "more than the calendar's day pays";
                    merged.dailyDate = event.date;
                    merged.dailyDay = day;
                }
                break;
            }
            case EventKind::Video:
                if (videos >= kVideosPerDay) {
                    outcome.reason = "more videos than a day allows";
                } else {
                    outcome.credited = std::min<std::int64_t>(event.coins, kVideoCoins);
                    ++videos;
                    if (outcome.credited < event.coins) outcome.reason = "more than a video pays";
                }
                break;
            case EventKind::Start:
                if (starts >= kStartsPerDay) {
                    outcome.reason = "starting coins were given today";
                } else {
                    outcome.credited = std::min<std::int64_t>(event.coins, kStartCoins);
                    ++starts;
                }
                break;
            case EventKind::Opening: {
                if (openingTaken) {
                    outcome.reason = "the account kept progress already";
                    break;
                }
                openingTaken = true;
                std::int64_t allowance = OpeningAllowance(event.unlock);
                merged.unlock = std::max(merged.unlock, event.unlock);
                for (int index : event.weapons) {
                    const int price = kWeaponPrices[static_cast<std::size_t>(index)];
                    if (price > allowance) continue;
                    allowance -= price;
                    AddWeapon(merged.weapons, index);
                }
                outcome.credited = std::min(event.coins, allowance);
                if (outcome.credited < event.coins) outcome.reason = "more than the missions won could pay";
                break;
            }
        }
        balance += outcome.credited;
        applied.events.push_back(std::move(outcome));
    }
    merged.coins = balance;

    const Progress& claimed = upload.progress;
    if (claimed.coins > merged.coins)
        applied.clamped.push_back("coins " + std::to_string(claimed.coins) + " claimed, " +
                                  std::to_string(merged.coins) + " allowed");
    if (claimed.unlock > merged.unlock)
        applied.clamped.push_back("missions won " + std::to_string(claimed.unlock) + " claimed, " +
                                  std::to_string(merged.unlock) + " seen");
    for (const MissionProgress& mission : claimed.missions) {
        if (mission.stars == 0 && mission.bestSeconds == 0) continue;
        if (mission.mission > merged.unlock) {
            applied.clamped.push_back("mission " + std::to_string(mission.mission) + " not won");
            continue;
        }
        auto it = std::find_if(merged.missions.begin(), merged.missions.end(),
                               [&](const MissionProgress& m) { return m.mission == mission.mission; });
        if (it == merged.missions.end()) {
            merged.missions.push_back({mission.mission, 0, 0});
            it = merged.missions.end() - 1;
        }
        it->stars = std::max({it->stars, mission.stars, 1});
        if (mission.bestSeconds > 0 && (it->bestSeconds <= 0 || mission.bestSeconds < it->bestSeconds))
            it->bestSeconds = mission.bestSeconds;
    }
    std::sort(merged.missions.begin(), merged.missions.end(),
              [](const auto& a, const auto& b) { return a.mission < b.mission; });
    for (int index : claimed.weapons)
        if (!Owns(merged.weapons, index))
            applied.clamped.push_back("weapon " + std::to_string(index) + " not bought");
    // The chosen weapon and the settings are the device's latest word: the version check makes sure
    // it had seen the record it replaces.
    if (Owns(merged.weapons, ShopIndexOf(claimed.equipped))) merged.equipped = claimed.equipped;
    if (!claimed.settings.empty()) {
        merged.settings = claimed.settings;
        std::sort(merged.settings.begin(), merged.settings.end(),
                  [](const auto& a, const auto& b) { return a.key < b.key; });
    }
    return applied;
}

ProgressStore::ProgressStore(sql::Database& database) : database_(database) {
    const std::string serial(database_.SerialKey());
    const std::vector<std::string> schema{
        "CREATE TABLE IF NOT EXISTS progress ("
        " account_id BIGINT PRIMARY KEY REFERENCES accounts (id),"
        " version BIGINT NOT NULL CHECK (version > 0),"
        " document TEXT NOT NULL,"
        " updated_at_ms BIGINT NOT NULL)",
        // Each event a device reported, once: the ledger the coins are the sum of.
        "CREATE TABLE IF NOT EXISTS progress_events ("
        " id " +
            serial +
            ","
            " account_id BIGINT NOT NULL REFERENCES accounts (id),"
            " event_id TEXT NOT NULL,"
            " kind TEXT NOT NULL,"
            " claimed_coins BIGINT NOT NULL,"
            " credited_coins BIGINT NOT NULL,"
            " reason TEXT NOT NULL,"
            " at_ms BIGINT NOT NULL,"
            " UNIQUE (account_id, event_id))",
        "CREATE INDEX IF NOT EXISTS progress_events_recent ON progress_events (account_id, kind, at_ms)",
    };
    database_.CreateSchema(schema);
}

std::optional<KeptProgress> ProgressStore::Get(std::int32_t accountId) {
    return sql::Transact(database_, Access::Write, [&](Session& session) -> std::optional<KeptProgress> {
        if (!session.QueryOne("SELECT 1 FROM accounts WHERE id = $1", {accountId})) return std::nullopt;
        KeptProgress kept{0, EmptyProgress()};
        if (auto row = session.QueryOne("SELECT version, document FROM progress WHERE account_id = $1",
                                        {accountId})) {
            kept.version = row->Int(0);
            if (auto document = ProgressFromJson(row->Text(1))) kept.progress = std::move(*document);
        }
        return kept;
    });
}

std::int64_t ProgressStore::Balance(std::int32_t accountId) {
    return sql::Transact(database_, Access::Read, [&](Session& session) {
        const auto row = session.QueryOne(
            "SELECT CAST(COALESCE(SUM(credited_coins), 0) AS BIGINT) FROM progress_events WHERE account_id = "
            "$1",
            {accountId});
        return row ? row->Int(0) : std::int64_t{0};
    });
}

ProgressPut ProgressStore::Put(std::int32_t accountId, const ProgressUpload& upload, std::int64_t nowMs,
                               std::string_view clientAddress) {
    return sql::Transact(database_, Access::Write, [&](Session& session) {
        ProgressPut put;
        // The account's row lock orders this upload after any other of the account, in any process.
        if (!session.QueryOne("SELECT id FROM accounts WHERE id = $1" + std::string(database_.RowLock()),
                              {accountId}))
            return put;
        Progress kept = EmptyProgress();
        std::int64_t version = 0;
        if (auto row = session.QueryOne("SELECT version, document FROM progress WHERE account_id = $1",
                                        {accountId})) {
            version = row->Int(0);
            if (auto document = ProgressFromJson(row->Text(1))) kept = std::move(*document);
        }
        if (upload.baseVersion != version) {
            put.outcome = ProgressPutOutcome::VersionConflict;
            put.version = version;
            put.progress = std::move(kept);
            return put;
        }

        LedgerView ledger;
        ledger.hasRecord = version > 0;
        ledger.today = static_cast<int>(nowMs / kDayMs);
        ledger.balance = session
                             .QueryOne(
                                 "SELECT CAST(COALESCE(SUM(credited_coins), 0) AS BIGINT) FROM "
                                 "progress_events WHERE account_id = $1",
                                 {accountId})
                             ->Int(0);
        auto count = [&](std::string_view kind, std::int64_t sinceMs) {
            return static_cast<int>(session
                                        .QueryOne("SELECT COUNT(*) FROM progress_events WHERE account_id = "
                                                  "$1 AND kind = $2 AND at_ms > $3"
                                                  " AND credited_coins > 0",
                                                  {accountId, std::string(kind), sinceMs})
                                        ->Int(0));
        };
        ledger.winsLastMinute = count("win", nowMs - kMinuteMs);
        ledger.winsLastDay = count("win", nowMs - kDayMs);
        ledger.videosLastDay = count("video", nowMs - kDayMs);
        ledger.startsLastDay = count("start", nowMs - kDayMs);
        for (const ProgressEvent& event : upload.events) {
            if (session.QueryOne("SELECT 1 FROM progress_events WHERE account_id = $1 AND event_id = $2",
                                 {accountId, event.id}))
                ledger.knownIds.insert(event.id);
        }

        AppliedUpload applied = ApplyProgressUpload(kept, ledger, upload);
        int accepted = 0, refused = 0;
        for (const EventOutcome& outcome : applied.events) {
            session.Execute(
                "INSERT INTO progress_events (account_id, event_id, kind, claimed_coins, credited_coins, "
                "reason, at_ms)"
                " VALUES ($1, $2, $3, $4, $5, $6, $7)",
                {accountId, outcome.event.id, std::string(EventKindName(outcome.event.kind)),
                 outcome.event.coins, outcome.credited, outcome.reason, nowMs});
            if (outcome.reason.empty())
                ++accepted;
            else
                applied.clamped.push_back(std::string(EventKindName(outcome.event.kind)) + " event " +
                                          outcome.event.id + ": " + outcome.reason);
            refused += outcome.reason.empty() ? 0 : 1;
        }
        put.outcome = ProgressPutOutcome::Stored;
        put.version = version + 1;
        const std::string document = ProgressJson(put.version, applied.progress);
        if (version == 0) {
            session.Execute(
                "INSERT INTO progress (account_id, version, document, updated_at_ms) VALUES ($1, $2, $3, $4)",
                {accountId, put.version, document, nowMs});
        } else {
            session.Execute(
                "UPDATE progress SET version = $2, document = $3, updated_at_ms = $4 WHERE account_id = $1 "
                "AND "
                "version = $5",
                {accountId, put.version, document, nowMs, version});
        }
        std::string detail = "version " + std::to_string(put.version) + "; " + Plural(accepted, "event") +
                             " taken, " + std::to_string(refused) + " held back";
        for (const std::string& line : applied.clamped) detail += "; " + line;
        if (detail.size() > 1000) detail = detail.substr(0, 997) + "...";
        session.Execute(
            "INSERT INTO audit (account_id, at_ms, event, claimed_seconds, credited_seconds, detail, "
            "client_address)"
            " VALUES ($1, $2, $3, NULL, NULL, $4, $5)",
            {accountId, nowMs, std::string(applied.clamped.empty() ? "progress" : "progress clamped"), detail,
             std::string(clientAddress)});
        put.progress = std::move(applied.progress);
        put.clamped = std::move(applied.clamped);
        return put;
    });
}

}  // namespace velmora::server
