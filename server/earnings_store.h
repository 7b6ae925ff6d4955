// The earnings accounts the server keeps: registration, play-time uploads under the credit rule,
// cash-out requests, notices, and the operator's views of them. Times are passed in, never read
// here, so the rules can be stepped with a fake clock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/sql.h"

namespace velmora::server {

struct Account {
    std::int32_t id = 0;
    std::int32_t gameId = 0;
    std::string email;               // as registered
    std::int64_t playSeconds = 0;    // credited play time
    std::int64_t cashedSeconds = 0;  // play time paid out or waiting in a cash-out request
    bool cashOutPending = false;
    std::int64_t registeredAtMs = 0;
    std::int64_t lastUploadAtMs = 0;  // the previous accepted upload, or the registration

    // The play time not yet cashed out, the balance a cash-out request is measured against.
    std::int64_t BalanceSeconds() const { return playSeconds - cashedSeconds; }
};

enum class RegisterOutcome { Created, EmailTaken };
struct Registration {
    RegisterOutcome outcome = RegisterOutcome::Created;
    std::int32_t id = 0;  // the new account, or the one that holds the address
};

struct Upload {
    std::int64_t creditedSeconds = 0;
    std::int64_t playSeconds = 0;  // after the upload
};

enum class CashOutOutcome { NoAccount, Accepted, AlreadyPending, BelowMinimum };

struct CashOut {
    std::int64_t id = 0;
    std::int32_t accountId = 0;
    std::string email;
    std::int64_t seconds = 0;  // the play time it pays for
    std::int64_t requestedAtMs = 0;
    std::optional<std::int64_t> settledAtMs;
};

enum class SettleOutcome { NoAccount, NothingPending, Settled };
struct Settlement {
    SettleOutcome outcome = SettleOutcome::NoAccount;
    CashOut cashOut;  // set when Settled
};

struct Notice {
    std::int64_t id = 0;
    std::int32_t accountId = 0;
    std::string text;
    std::int64_t postedAtMs = 0;
};

struct NoticeFetch {
    bool accountFound = false;
    std::optional<Notice> notice;  // the oldest notice not yet acknowledged
};

enum class AckOutcome { NoAccount, Acknowledged, NothingHandedOut };

class EarningsStore {
  public:
    // Creates the tables when they are missing. Throws sql::Error.
    explicit EarningsStore(sql::Database& database);

    // A new account with no play time, under a random id in 1 .. 2^31-1; an address already held
    // by an account, compared without regard to ASCII case, creates nothing.
    Registration Register(std::int32_t gameId, std::string_view email, std::int64_t nowMs);

    std::optional<Account> FindAccount(std::int32_t id);
    // Compared without regard to ASCII case.
    std::optional<Account> FindAccountByEmail(std::string_view email);

    // Credits what CreditedSeconds allows for the game's total `claimedTotalSeconds` and moves the
    // account's anchor to `nowMs`; nothing when the account does not exist. Uploads of one account
    // run one after the other, in this process and across processes.
    std::optional<Upload> RecordUpload(std::int32_t id, std::int64_t claimedTotalSeconds, std::int64_t nowMs);

    // Accepted when no request waits and the balance is at least kCashOutMinimumSeconds; the
    // request then holds the whole balance until the operator settles it.
    CashOutOutcome RequestCashOut(std::int32_t id, std::int64_t nowMs);
    // Marks the account's waiting request as paid.
    Settlement SettleCashOut(std::int32_t accountId, std::int64_t nowMs);

    // The oldest notice the account has not acknowledged; it counts as handed out from now on.
    NoticeFetch NextNotice(std::int32_t accountId, std::int64_t nowMs);
    // Acknowledges the oldest notice handed out and not yet acknowledged: the one the game showed.
    AckOutcome AcknowledgeNotice(std::int32_t accountId, std::int64_t nowMs);
    // The new notice's id; nothing when the account does not exist.
    std::optional<std::int64_t> PostNotice(std::int32_t accountId, std::string_view text, std::int64_t nowMs);

    // Ordered by registration.
    std::vector<Account> ListAccounts();
    // Ordered by request; settled ones only when asked for.
    std::vector<CashOut> ListCashOuts(bool includeSettled);

  private:
    std::string Locked(std::string_view select) const;

    sql::Database& database_;
};

}  // namespace velmora::server
