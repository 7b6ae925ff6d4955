// The earnings accounts the server keeps: registration, play-time uploads under the credit rule,
// cash-out requests, notices, the limits per client address and per account, and the operator's
// views of them. Every rule that reads time reads the database's clock inside its transaction,
// so that server processes on machines whose clocks differ agree; tests pass moments of their
// own to step the rules by hand.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/sql.h"

namespace velmora::server {

// The moment a rule is applied at: the database's clock, read inside the rule's transaction (what
// the server uses), or a given moment in milliseconds since 1970 (tests, the fuzz target).
class When {
  public:
    When(std::int64_t ms) : ms_(ms) {}  // implicit: a moment in milliseconds reads as one
    static When DatabaseClock() { return When(); }
    const std::optional<std::int64_t>& Given() const { return ms_; }

  private:
    When() = default;
    std::optional<std::int64_t> ms_;
};

struct Account {
    std::int32_t id = 0;
    std::int32_t gameId = 0;
    std::string email;               // as registered
    std::int64_t playSeconds = 0;    // credited play time
    std::int64_t cashedSeconds = 0;  // play time paid out or waiting in a cash-out request
    bool cashOutPending = false;
    std::int64_t registeredAtMs = 0;
    std::int64_t lastUploadAtMs = 0;  // the previous accepted upload, or the registration
    bool emailProved = false;         // a mailed code was typed back

    // The play time not yet cashed out, the balance a cash-out request is measured against.
    std::int64_t BalanceSeconds() const { return playSeconds - cashedSeconds; }
};

enum class RegisterOutcome { Created, EmailTaken };
struct Registration {
    RegisterOutcome outcome = RegisterOutcome::Created;
    std::int32_t id = 0;  // the new account, or the one that holds the address
};

// A device being bound to an account: the digest of its token and the address it came from.
struct NewDevice {
    std::string tokenDigest;
    std::string clientAddress;
};

// A device bound to an account: when it was bound, and last used (its binding when never since).
struct BoundDevice {
    std::int64_t id = 0;
    std::int32_t accountId = 0;
    std::string tokenDigest;
    std::int64_t boundAtMs = 0;
    std::int64_t seenAtMs = 0;
};

struct Upload {
    std::int64_t claimedSeconds = 0;  // the growth the upload's total claimed over the server's figure
    std::int64_t creditedSeconds = 0;
    std::int64_t playSeconds = 0;  // after the upload
    std::string reason;            // why less was credited than claimed; empty when all was
    bool refused = false;          // over the account's limit of uploads: nothing was done
};

// Why an upload was credited less than it claimed, as the audit and the history name it.
inline constexpr std::string_view kOverDailyCap = "over the daily cap";
inline constexpr std::string_view kOverlapsEarlierUpload = "overlapping a previous upload";
inline constexpr std::string_view kFasterThanRealTime = "faster than real time";

enum class CashOutOutcome { NoAccount, Accepted, AlreadyPending, BelowMinimum, EmailNotProved };

enum class ConfirmOutcome { Confirmed, WrongCode, NoLiveCode, TooManyDevices };

// A mailed code lives 15 minutes and takes five tries.
inline constexpr std::int64_t kCodeLifetimeMs = 15 * 60 * 1000;
inline constexpr int kCodeTries = 5;
// Codes mailed to one account: at most this many in any hour, and after the n-th of that hour the
// next only once 2^(n-1) minutes have passed. So a look-up repeated from any number of client
// addresses neither floods the owner's mailbox nor buys fresh tries at guessing: one account
// sees at most kCodesPerHour * kCodeTries guesses an hour.
inline constexpr int kCodesPerHour = 4;
inline constexpr std::int64_t kCodeBackOffMs = 60 * 1000;

// What a limit per client address counts, as the table rate_limits names it.
inline constexpr std::string_view kRegistrationLimit = "registration";
inline constexpr std::string_view kLookUpLimit = "look-up";
inline constexpr std::string_view kUploadLimit = "upload";  // counted per account, not per address

// A client address the limits refused lately, for the operator.
struct RefusedClient {
    std::string kind;
    std::string clientAddress;
    std::int64_t refused = 0;
};

// An account with refused confirmations or held-back codes in a recent span, for the operator.
struct AccountUnderPressure {
    std::int32_t accountId = 0;
    std::string email;
    std::int64_t wrongCodes = 0;     // confirmations refused for a wrong code
    std::int64_t refusedNoCode = 0;  // confirmations refused with no live code
    std::int64_t codesMailed = 0;
    std::int64_t codesHeldBack = 0;    // look-ups that mailed nothing: the back-off
    std::int64_t clientAddresses = 0;  // distinct addresses behind those
};

// One row of an account's append-only audit trail.
struct AuditEntry {
    std::int64_t id = 0;
    std::int32_t accountId = 0;
    std::int64_t atMs = 0;
    std::string event;  // "registration", "upload", "cash-out request", "settlement", "notice ...", ...
    std::optional<std::int64_t> claimedSeconds;
    std::optional<std::int64_t> creditedSeconds;
    std::string detail;
    std::string clientAddress;  // empty for the operator's own commands
};

// What a reviewer of a cash-out request looks at besides the figures.
struct AccountSignals {
    std::int64_t devices = 0;
    // Other accounts with a device bound from one of this account's client addresses.
    std::int64_t accountsSharingAddress = 0;
    // Credited play over the wall-clock time since registration, in percent: 100 means the account
    // was credited around the clock.
    std::int64_t playPercentOfAge = 0;
};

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
    // A new account also binds `device` to it.
    Registration Register(std::int32_t gameId, std::string_view email, When now,
                          const std::optional<NewDevice>& device = std::nullopt);

    // The account the device of this token digest is bound to.
    std::optional<std::int32_t> AccountOfDevice(std::string_view tokenDigest);
    // The device of this token digest.
    std::optional<BoundDevice> DeviceOfToken(std::string_view tokenDigest);
    // The account's devices, the oldest bound first.
    std::vector<BoundDevice> DevicesOf(std::int32_t accountId);
    // Records that the device was used now.
    void MarkSeen(std::int64_t deviceId, When now);
    // Unbinds every device of the account but the one of `keepDigest`; how many went (audited).
    std::int64_t SignOutOtherDevices(std::int32_t accountId, std::string_view keepDigest,
                                     std::string_view clientAddress, When now);
    // Replaces any code the account had; it lives kCodeLifetimeMs and takes kCodeTries. False, and
    // nothing changed but the audit, while the account is in its back-off (kCodesPerHour): the
    // code is then not to be mailed, and the live one keeps its tries.
    bool StoreCode(std::int32_t accountId, std::string_view codeDigest, std::string_view clientAddress,
                   When now);
    // A right code proves the address and binds `device`: in place of the device whose digest is
    // `replacing` when that one belongs to the account (its token changes), otherwise as one more
    // device, at most `maxDevices` of them. A wrong code uses up a try; the last try ends the code.
    ConfirmOutcome Confirm(std::int32_t accountId, std::string_view codeDigest, const NewDevice& device,
                           std::optional<std::string_view> replacing, int maxDevices, When now);

    std::optional<Account> FindAccount(std::int32_t id);
    // Compared without regard to ASCII case.
    std::optional<Account> FindAccountByEmail(std::string_view email);

    // Credits what CreditedSeconds allows for the game's total `claimedTotalSeconds`, at most
    // `dailyCapSeconds` in any 24 hours, and moves the account's anchor by what it credited (see
    // NextAnchorMs); nothing when the account does not exist. Uploads of one account run one after
    // the other, in this process and across processes. Each upload is audited with its reason.
    // With `uploadsPerMinute`, an account's uploads beyond that rate are refused (`refused` set,
    // nothing credited or audited), so that the daily cap's sum over a day of uploads stays small.
    std::optional<Upload> RecordUpload(std::int32_t id, std::int64_t claimedTotalSeconds, When now,
                                       std::int64_t dailyCapSeconds = kNoDailyCap,
                                       std::string_view clientAddress = {}, int uploadsPerMinute = 0);
    static constexpr std::int64_t kNoDailyCap = INT64_MAX;

    // Accepted when no request waits and the balance is at least kCashOutMinimumSeconds; the
    // request then holds the whole balance until the operator settles it.
    // An account whose address is not proved cannot ask.
    CashOutOutcome RequestCashOut(std::int32_t id, When now, std::string_view clientAddress = {});
    // Marks the account's waiting request as paid, by `operatorName` under `paymentReference`.
    Settlement SettleCashOut(std::int32_t accountId, When now, std::string_view operatorName = {},
                             std::string_view paymentReference = {});

    // The oldest notice the account has not acknowledged; it counts as handed out from now on.
    NoticeFetch NextNotice(std::int32_t accountId, When now);
    // Acknowledges the oldest notice handed out and not yet acknowledged: the one the game showed.
    AckOutcome AcknowledgeNotice(std::int32_t accountId, When now);
    // The new notice's id; nothing when the account does not exist.
    std::optional<std::int64_t> PostNotice(std::int32_t accountId, std::string_view text, When now);

    // Ordered by registration.
    std::vector<Account> ListAccounts();
    // Ordered by request; settled ones only when asked for.
    std::vector<CashOut> ListCashOuts(bool includeSettled);
    // A cash-out of one account, newest first.
    std::vector<CashOut> CashOutsOf(std::int32_t accountId);

    // Oldest first.
    std::vector<AuditEntry> AuditOf(std::int32_t accountId);
    // The account's latest uploads, newest first.
    std::vector<AuditEntry> RecentUploads(std::int32_t accountId, std::size_t limit);
    // Seconds credited to the account since `sinceMs`.
    std::int64_t CreditedSince(std::int32_t accountId, std::int64_t sinceMs);
    AccountSignals SignalsOf(std::int32_t accountId, When now);
    // Appends to the account's audit trail.
    void Audit(std::int32_t accountId, std::string_view event, std::string_view detail,
               std::string_view clientAddress, When now);

    // The moment itself: the given one, or the database's clock now.
    std::int64_t NowMs(When now);

    // Counts a request of `kind` from `clientAddress` against `perMinute` in any 60 s, in the
    // database, so that every server process on it counts together; false when over the limit.
    // Refused requests count too: a client that keeps knocking stays refused until it pauses.
    bool AllowRequest(std::string_view kind, std::string_view clientAddress, int perMinute, When now);
    // Client addresses the limits refused within the last minute, most refused first.
    std::vector<RefusedClient> RefusedClients(When now);
    // Accounts with refused confirmations or held-back codes since `sinceMs`, most pressed first.
    std::vector<AccountUnderPressure> AccountsUnderPressure(std::int64_t sinceMs);

  private:
    std::int64_t NowIn(sql::Session& session, const When& now) const;
    bool CountRequest(sql::Session& session, const std::string& kind, const std::string& client,
                      int perMinute, std::int64_t nowMs);
    static void Audit(sql::Session& session, const AuditEntry& entry);
    std::string Locked(std::string_view select) const;

    sql::Database& database_;
    // When this process last cleared expired rows of rate_limits.
    std::atomic<std::int64_t> lastSweepMs_{0};
};

}  // namespace velmora::server
