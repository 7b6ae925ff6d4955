// The cloud save on SQL: one versioned progress record per account and the ledger of the coin
// events its devices reported. An upload is applied under the account's row lock, only onto the
// version it was made from (compare and set), and audited with whatever it claimed beyond the rule.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "server/progress_record.h"
#include "server/sql.h"

namespace velmora::server {

// What the ledger knows when an upload arrives.
struct LedgerView {
    bool hasRecord = false;          // a record was kept before: no opening event any more
    std::int64_t balance = 0;        // the coins of every event accepted so far
    std::set<std::string> knownIds;  // ids of the upload's events that were applied before
    int winsLastMinute = 0;
    int winsLastDay = 0;
    int videosLastDay = 0;
    int startsLastDay = 0;
    int today = 0;  // the server's UTC date, days since 1970-01-01
};

struct EventOutcome {
    ProgressEvent event;
    std::int64_t credited = 0;  // the coins the ledger took (negative for a purchase)
    std::string reason;         // why less than claimed (or nothing) was taken; empty when all was
};

struct AppliedUpload {
    Progress progress;                 // the record after the upload
    std::vector<EventOutcome> events;  // the upload's new events (replayed ones are left out)
    std::vector<std::string> clamped;  // what the device claimed beyond the rule, one line each
};

// The coin rule and the merge, apart from storage: `kept` is the account's record (empty when none),
// `ledger` what the ledger holds. Coins come only from the events; missions, weapons and the daily
// reward only as the events allow; stars and best times of won missions by the most and the least.
AppliedUpload ApplyProgressUpload(const Progress& kept, const LedgerView& ledger,
                                  const ProgressUpload& upload);

enum class ProgressPutOutcome { NoAccount, Stored, VersionConflict };
struct ProgressPut {
    ProgressPutOutcome outcome = ProgressPutOutcome::NoAccount;
    std::int64_t version = 0;  // of the record now kept
    Progress progress;
    std::vector<std::string> clamped;
};

struct KeptProgress {
    std::int64_t version = 0;  // 0: nothing kept yet
    Progress progress;
};

class ProgressStore {
  public:
    // Creates the tables when they are missing (beside those of EarningsStore). Throws sql::Error.
    explicit ProgressStore(sql::Database& database);

    // Nothing when the account does not exist.
    std::optional<KeptProgress> Get(std::int32_t accountId);
    // Applies the upload when its base version is the one kept; audits it as "progress".
    ProgressPut Put(std::int32_t accountId, const ProgressUpload& upload, std::int64_t nowMs,
                    std::string_view clientAddress = {});
    // The coins the ledger holds for the account.
    std::int64_t Balance(std::int32_t accountId);

  private:
    sql::Database& database_;
};

// A fresh record: no coins, nothing won, the first weapon.
Progress EmptyProgress();

}  // namespace velmora::server
