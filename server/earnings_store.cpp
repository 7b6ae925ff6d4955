// The earnings accounts on SQL: every change of an account runs in one write transaction that
// first locks the account's row, so two uploads (or a cash-out and its settlement) never
// interleave, whichever server process handles them.
#include "server/earnings_store.h"

#include <algorithm>
#include <random>

#include "server/credit_policy.h"
#include "server/email_address.h"

namespace velmora::server {

namespace {

using sql::Access;
using sql::Row;
using sql::Session;

// ReadAccount takes these columns by position, 0 to 8, so a change of order here has to be made
// there too. Each CASE turns an EXISTS into 1 or 0, which ReadAccount tests as an integer. The
// text stops after FROM so that callers can append their own WHERE or ORDER BY on the alias a.
constexpr std::string_view kAccountColumns =
    "SELECT a.id, a.game_id, a.email, a.play_seconds, a.cashed_seconds, a.registered_at_ms, "
    "a.last_upload_at_ms,"
    " CASE WHEN EXISTS (SELECT 1 FROM cash_outs c WHERE c.account_id = a.id AND c.settled_at_ms IS NULL)"
    " THEN 1 ELSE 0 END,"
    " CASE WHEN EXISTS (SELECT 1 FROM proved_emails p WHERE p.account_id = a.id) THEN 1 ELSE 0 END"
    " FROM accounts a";

// Read by position in ReadCashOut. The address comes from the joined account at the time of
// reading; cash_outs itself keeps no copy of it.
constexpr std::string_view kCashOutColumns =
    "SELECT c.id, c.account_id, a.email, c.seconds, c.requested_at_ms, c.settled_at_ms"
    " FROM cash_outs c JOIN accounts a ON a.id = c.account_id";

// The row must come from kAccountColumns. The id column is a BIGINT, but Register draws ids from 1
// to 2^31-1, so the narrowing cast keeps the value.
Account ReadAccount(const Row& row) {
    Account account;
    account.id = static_cast<std::int32_t>(row.Int(0));
    account.gameId = static_cast<std::int32_t>(row.Int(1));
    account.email = row.Text(2);
    account.playSeconds = row.Int(3);
    account.cashedSeconds = row.Int(4);
    account.registeredAtMs = row.Int(5);
    account.lastUploadAtMs = row.Int(6);
    account.cashOutPending = row.Int(7) != 0;
    account.emailProved = row.Int(8) != 0;
    return account;
}

// The row must come from kCashOutColumns. An empty settledAtMs marks a request that is still
// waiting for its payment.
CashOut ReadCashOut(const Row& row) {
    CashOut cashOut;
    cashOut.id = row.Int(0);
    cashOut.accountId = static_cast<std::int32_t>(row.Int(1));
    cashOut.email = row.Text(2);
    cashOut.seconds = row.Int(3);
    cashOut.requestedAtMs = row.Int(4);
    cashOut.settledAtMs = row.OptionalInt(5);
    return cashOut;
}

// Ids are drawn at random rather than counted so that they do not tell how many accounts there
// are, nor lead from one account to the next: a sign-in reply carries the account's address.
std::int32_t RandomAccountId() {
    // One device per thread, because the standard does not promise that several threads may draw
    // from a shared std::random_device at once.
    thread_local std::random_device device;
    // Both ends are inclusive, so an id is never 0 or negative. kMaxPlaySeconds serves here merely
    // as the largest signed 32-bit value, 2,147,483,647.
    std::uniform_int_distribution<std::int32_t> distribution(1, static_cast<std::int32_t>(kMaxPlaySeconds));
    return distribution(device);
}

std::vector<std::string> Schema(std::string_view serialKey) {
    const std::string serial(serialKey);
    return {
        "CREATE TABLE IF NOT EXISTS accounts ("
        " id BIGINT PRIMARY KEY,"
        " game_id BIGINT NOT NULL,"
        " email TEXT NOT NULL,"
        " email_key TEXT NOT NULL UNIQUE,"
        " play_seconds BIGINT NOT NULL CHECK (play_seconds >= 0),"
        " cashed_seconds BIGINT NOT NULL CHECK (cashed_seconds >= 0 AND cashed_seconds <= play_seconds),"
        " registered_at_ms BIGINT NOT NULL,"
        " last_upload_at_ms BIGINT NOT NULL)",
        "CREATE TABLE IF NOT EXISTS cash_outs ("
        " id " +
            serial +
            ","
            " account_id BIGINT NOT NULL REFERENCES accounts (id),"
            " seconds BIGINT NOT NULL CHECK (seconds > 0),"
            " requested_at_ms BIGINT NOT NULL,"
            " settled_at_ms BIGINT)",
        // At most one request waits per account, whatever two processes try at once.
        std::string("CREATE UNIQUE INDEX IF NOT EXISTS cash_outs_one_waiting ON cash_outs (account_id)") +
            " WHERE settled_at_ms IS NULL",
        "CREATE TABLE IF NOT EXISTS notices ("
        " id " +
            serial +
            ","
            " account_id BIGINT NOT NULL REFERENCES accounts (id),"
            " message TEXT NOT NULL,"
            " posted_at_ms BIGINT NOT NULL,"
            " handed_out_at_ms BIGINT,"
            " acknowledged_at_ms BIGINT)",
        // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one statement, split at the column limit
        "CREATE INDEX IF NOT EXISTS notices_waiting ON notices (account_id, id) WHERE acknowledged_at_ms IS "
        "NULL",
        // The tables below came later; a database made before them gains them on the next start and
        // keeps every account (no device yet: it binds one by confirming a code).
        "CREATE TABLE IF NOT EXISTS devices ("
        " id " +
            serial +
            ","
            " account_id BIGINT NOT NULL REFERENCES accounts (id),"
            " token_digest TEXT NOT NULL UNIQUE,"
            " client_address TEXT NOT NULL,"
            " bound_at_ms BIGINT NOT NULL)",
        "CREATE INDEX IF NOT EXISTS devices_of_account ON devices (account_id)",
        "CREATE INDEX IF NOT EXISTS devices_by_address ON devices (client_address)",
        "CREATE TABLE IF NOT EXISTS codes ("
        " account_id BIGINT PRIMARY KEY REFERENCES accounts (id),"
        " code_digest TEXT NOT NULL,"
        " expires_at_ms BIGINT NOT NULL,"
        " tries_left BIGINT NOT NULL)",
        "CREATE TABLE IF NOT EXISTS proved_emails ("
        " account_id BIGINT PRIMARY KEY REFERENCES accounts (id),"
        " proved_at_ms BIGINT NOT NULL)",
        // Rows are only ever added.
        "CREATE TABLE IF NOT EXISTS audit ("
        " id " +
            serial +
            ","
            " account_id BIGINT NOT NULL REFERENCES accounts (id),"
            " at_ms BIGINT NOT NULL,"
            " event TEXT NOT NULL,"
            " claimed_seconds BIGINT,"
            " credited_seconds BIGINT,"
            " detail TEXT NOT NULL,"
            " client_address TEXT NOT NULL)",
        "CREATE INDEX IF NOT EXISTS audit_of_account ON audit (account_id, event, at_ms)",
        // The daily cap sums only the uploads that credited something: a stream of uploads that
        // credit nothing does not slow the next one down.
        "CREATE INDEX IF NOT EXISTS audit_credits ON audit (account_id, at_ms) WHERE credited_seconds > 0"
        " AND event = 'upload'",
        // The limits per client address, shared by every server process on the database: per kind
        // and address the moment by which its requests so far would have been spread out at the
        // allowed rate (a row whose moment has passed says no more than no row at all).
        "CREATE TABLE IF NOT EXISTS rate_limits ("
        " kind TEXT NOT NULL,"
        " client_address TEXT NOT NULL,"
        " due_at_ms BIGINT NOT NULL,"
        " refused BIGINT NOT NULL,"
        " PRIMARY KEY (kind, client_address))",
        "CREATE INDEX IF NOT EXISTS rate_limits_due ON rate_limits (due_at_ms)",
        // When each device was last used, marked at most every few minutes.
        "CREATE TABLE IF NOT EXISTS device_seen ("
        " device_id BIGINT PRIMARY KEY REFERENCES devices (id) ON DELETE CASCADE,"
        " seen_at_ms BIGINT NOT NULL)",
    };
}

// Read by position in ReadAudit, 0 to 7.
constexpr std::string_view kAuditColumns =
    "SELECT id, account_id, at_ms, event, claimed_seconds, credited_seconds, detail, client_address FROM "
    "audit";

// The entry is filled by position, in the field order that the calls of Audit in this file use as
// well: id, account, time, event, claimed, credited, detail, address. The two seconds columns may
// be NULL, for events that have no such figure.
AuditEntry ReadAudit(const Row& row) {
    return AuditEntry{row.Int(0),         static_cast<std::int32_t>(row.Int(1)),
                      row.Int(2),         row.Text(3),
                      row.OptionalInt(4), row.OptionalInt(5),
                      row.Text(6),        row.Text(7)};
}

// Keeps "no figure" apart from 0: an upload that credited nothing stores 0, while a registration
// stores no number at all.
sql::Value OptionalValue(const std::optional<std::int64_t>& value) {
    if (!value) return std::monostate{};
    return *value;
}

// Sums the credited uploads later than `sinceMs`; one stamped exactly at `sinceMs` is outside. The
// event must be tested because accepted cash-outs and settlements write their amount into the same
// credited_seconds column. The last two conditions repeat those of the partial index
// audit_credits, without which the database could not use it. Runs in the caller's session, so
// RecordUpload gets the sum while it holds the account's lock.
std::int64_t CreditedIn(Session& session, std::int32_t accountId, std::int64_t sinceMs) {
    const auto row = session.QueryOne(
        "SELECT CAST(COALESCE(SUM(credited_seconds), 0) AS BIGINT) FROM audit"
        " WHERE account_id = $1 AND at_ms > $2 AND credited_seconds > 0 AND event = 'upload'",
        {accountId, sinceMs});
    // COALESCE already turns a sum over no rows into 0, so an account without credited uploads
    // also gives 0 here.
    return row ? row->Int(0) : 0;
}

}  // namespace

EarningsStore::EarningsStore(sql::Database& database) : database_(database) {
    // Building the schema in the constructor means that no method can run before the tables exist;
    // if it throws, there is no store.
    const auto schema = Schema(database_.SerialKey());
    database_.CreateSchema(schema);
}

// Appends the database's row-lock wording, so `select` has to be a finished statement, WHERE
// included, with nothing to follow it. The methods that change an account's play, cash-outs,
// notices or codes take this lock before they read what they decide on; a new one must do the
// same, or its decision may rest on figures another transaction is changing.
std::string EarningsStore::Locked(std::string_view select) const {
    return std::string(select) + std::string(database_.RowLock());
}

Registration EarningsStore::Register(std::int32_t gameId, std::string_view email, When now,
                                     const std::optional<NewDevice>& device) {
    const std::string key = EmailKey(email);
    return sql::Transact(database_, Access::Write, [&](Session& session) {
        const std::int64_t nowMs = NowIn(session, now);
        // A taken id is drawn again; with 2^31 ids that stays rare for millions of accounts.
        for (int attempt = 0; attempt < 32; ++attempt) {
            if (auto holder = session.QueryOne("SELECT id FROM accounts WHERE email_key = $1", {key})) {
                return Registration{RegisterOutcome::EmailTaken, static_cast<std::int32_t>(holder->Int(0))};
            }
            const std::int32_t id = RandomAccountId();
            // DO NOTHING also covers an address another process registered a moment ago: the next
            // turn of the loop finds it.
            const auto inserted = session.Query(
                "INSERT INTO accounts (id, game_id, email, email_key, play_seconds, cashed_seconds,"
                " registered_at_ms, last_upload_at_ms) VALUES ($1, $2, $3, $4, 0, 0, $5, $5)"
                " ON CONFLICT DO NOTHING RETURNING id",
                {id, gameId, std::string(email), key, nowMs});
            if (inserted.empty()) continue;
            const std::string address = device ? device->clientAddress : std::string();
            if (device) {
                session.Execute(
                    "INSERT INTO devices (account_id, token_digest, client_address, bound_at_ms)"
                    " VALUES ($1, $2, $3, $4)",
                    {id, device->tokenDigest, address, nowMs});
            }
            Audit(session, {0, id, nowMs, "registration", {}, {}, "", address});
            return Registration{RegisterOutcome::Created, id};
        }
        throw sql::Error("no free account id found");
    });
}

// Gives nothing for an unknown id. It takes no lock, so the account may have changed by the time
// the caller uses it; decisions about money are made again under the lock, as in RequestCashOut.
std::optional<Account> EarningsStore::FindAccount(std::int32_t id) {
    return sql::Transact(database_, Access::Read, [&](Session& session) -> std::optional<Account> {
        auto row = session.QueryOne(std::string(kAccountColumns) + " WHERE a.id = $1", {id});
        if (!row) return std::nullopt;
        return ReadAccount(*row);
    });
}

// Searches by the same EmailKey that Register stores, so two spellings that share a key find the
// same account.
std::optional<Account> EarningsStore::FindAccountByEmail(std::string_view email) {
    const std::string key = EmailKey(email);
    return sql::Transact(database_, Access::Read, [&](Session& session) -> std::optional<Account> {
        auto row = session.QueryOne(std::string(kAccountColumns) + " WHERE a.email_key = $1", {key});
        if (!row) return std::nullopt;
        return ReadAccount(*row);
    });
}

std::optional<Upload> EarningsStore::RecordUpload(std::int32_t id, std::int64_t claimedTotalSeconds, When now,
                                                  std::int64_t dailyCapSeconds,
                                                  std::string_view clientAddress, int uploadsPerMinute) {
    return sql::Transact(database_, Access::Write, [&](Session& session) -> std::optional<Upload> {
        const std::int64_t nowMs = NowIn(session, now);
        auto row = session.QueryOne(
            Locked("SELECT play_seconds, last_upload_at_ms, registered_at_ms FROM accounts WHERE id = $1"),
            {id});
        if (!row) return std::nullopt;
        // Counted in the upload's own transaction: no second commit.
        if (uploadsPerMinute > 0 &&
            !CountRequest(session, std::string(kUploadLimit), std::to_string(id), uploadsPerMinute, nowMs)) {
            Upload refused;
            refused.refused = true;
            refused.playSeconds = row->Int(0);
            return refused;
        }
        const std::int64_t playSeconds = row->Int(0);
        const std::int64_t anchorMs = row->Int(1);
        const std::int64_t registeredAtMs = row->Int(2);
        Upload upload;
        upload.claimedSeconds = std::max<std::int64_t>(0, claimedTotalSeconds - playSeconds);
        const std::int64_t allowed = CreditedSeconds(playSeconds, claimedTotalSeconds, anchorMs, nowMs);
        const std::int64_t inWindow =
            dailyCapSeconds == kNoDailyCap ? 0 : CreditedIn(session, id, nowMs - kCapWindowMs);
        upload.creditedSeconds = WithinDailyCap(allowed, inWindow, dailyCapSeconds);
        upload.playSeconds = playSeconds + upload.creditedSeconds;
        if (upload.creditedSeconds < allowed) {
            upload.reason = kOverDailyCap;
        } else if (upload.creditedSeconds < upload.claimedSeconds) {
            // Play that fits in the account's life but not in the time since the previous upload was
            // already counted there; play that fits in neither was never played.
            const bool fitsSinceRegistration =
                nowMs > registeredAtMs && upload.claimedSeconds <= (nowMs - registeredAtMs) / 1000;
            upload.reason = fitsSinceRegistration && anchorMs > registeredAtMs ? kOverlapsEarlierUpload
                                                                               : kFasterThanRealTime;
        }
        session.Execute("UPDATE accounts SET play_seconds = $2, last_upload_at_ms = $3 WHERE id = $1",
                        {id, upload.playSeconds, NextAnchorMs(anchorMs, upload.creditedSeconds, nowMs)});
        Audit(session, {0, id, nowMs, "upload", upload.claimedSeconds, upload.creditedSeconds, upload.reason,
                        std::string(clientAddress)});
        return upload;
    });
}

CashOutOutcome EarningsStore::RequestCashOut(std::int32_t id, When now, std::string_view clientAddress) {
    const auto outcome = sql::Transact(database_, Access::Write, [&](Session& session) {
        const std::int64_t nowMs = NowIn(session, now);
        auto row =
            session.QueryOne(Locked("SELECT play_seconds, cashed_seconds FROM accounts WHERE id = $1"), {id});
        if (!row) return CashOutOutcome::NoAccount;
        const std::string address(clientAddress);
        const auto refuse = [&](CashOutOutcome outcome, std::string_view why) {
            Audit(session, {0, id, nowMs, "cash-out request", {}, {}, std::string(why), address});
            return outcome;
        };
        if (!session.QueryOne("SELECT account_id FROM proved_emails WHERE account_id = $1", {id})) {
            return refuse(CashOutOutcome::EmailNotProved, "refused: the address is not proved");
        }
        if (session.QueryOne("SELECT id FROM cash_outs WHERE account_id = $1 AND settled_at_ms IS NULL",
                             {id})) {
            return refuse(CashOutOutcome::AlreadyPending, "already pending");
        }
        const std::int64_t balance = row->Int(0) - row->Int(1);
        if (balance < kCashOutMinimumSeconds)
            return refuse(CashOutOutcome::BelowMinimum, "refused: below $10");
        session.Execute("INSERT INTO cash_outs (account_id, seconds, requested_at_ms) VALUES ($1, $2, $3)",
                        {id, balance, nowMs});
        session.Execute("UPDATE accounts SET cashed_seconds = cashed_seconds + $2 WHERE id = $1",
                        {id, balance});
        Audit(session,
              {0, id, nowMs, "cash-out request", {}, balance, "accepted: $" + CashText(balance), address});
        return CashOutOutcome::Accepted;
    });
    return outcome;
}

Settlement EarningsStore::SettleCashOut(std::int32_t accountId, When now, std::string_view operatorName,
                                        std::string_view paymentReference) {
    return sql::Transact(database_, Access::Write, [&](Session& session) {
        const std::int64_t nowMs = NowIn(session, now);
        if (!session.QueryOne(Locked("SELECT id FROM accounts WHERE id = $1"), {accountId})) {
            return Settlement{SettleOutcome::NoAccount, {}};
        }
        auto waiting = session.QueryOne(
            std::string(kCashOutColumns) + " WHERE c.account_id = $1 AND c.settled_at_ms IS NULL",
            {accountId});
        if (!waiting) return Settlement{SettleOutcome::NothingPending, {}};
        CashOut cashOut = ReadCashOut(*waiting);
        session.Execute("UPDATE cash_outs SET settled_at_ms = $2 WHERE id = $1", {cashOut.id, nowMs});
        cashOut.settledAtMs = nowMs;
        Audit(session,
              {0,
               accountId,
               nowMs,
               "settlement",
               {},
               cashOut.seconds,
               "request " + std::to_string(cashOut.id) + ", $" + CashText(cashOut.seconds) + ", by " +
                   std::string(operatorName) + ", reference " + std::string(paymentReference),
               ""});
        return Settlement{SettleOutcome::Settled, std::move(cashOut)};
    });
}

NoticeFetch EarningsStore::NextNotice(std::int32_t accountId, When now) {
    return sql::Transact(database_, Access::Write, [&](Session& session) {
        const std::int64_t nowMs = NowIn(session, now);
        if (!session.QueryOne(Locked("SELECT id FROM accounts WHERE id = $1"), {accountId}))
            return NoticeFetch{};
        auto row = session.QueryOne(
            "SELECT id, message, posted_at_ms, handed_out_at_ms FROM notices"
            " WHERE account_id = $1 AND acknowledged_at_ms IS NULL ORDER BY id LIMIT 1",
            {accountId});
        if (!row) return NoticeFetch{true, std::nullopt};
        Notice notice{row->Int(0), accountId, row->Text(1), row->Int(2)};
        if (row->IsNull(3)) {
            session.Execute("UPDATE notices SET handed_out_at_ms = $2 WHERE id = $1", {notice.id, nowMs});
            Audit(session, {0,
                            accountId,
                            nowMs,
                            "notice handed out",
                            {},
                            {},
                            "notice " + std::to_string(notice.id),
                            ""});
        }
        return NoticeFetch{true, std::move(notice)};
    });
}

AckOutcome EarningsStore::AcknowledgeNotice(std::int32_t accountId, When now) {
    return sql::Transact(database_, Access::Write, [&](Session& session) {
        const std::int64_t nowMs = NowIn(session, now);
        if (!session.QueryOne(Locked("SELECT id FROM accounts WHERE id = $1"), {accountId})) {
            return AckOutcome::NoAccount;
        }
        // Only a notice the game was given can have been shown; one posted after the game's fetch
        // waits for the next.
        auto row = session.QueryOne(
            "SELECT id FROM notices WHERE account_id = $1 AND acknowledged_at_ms IS NULL"
            " AND handed_out_at_ms IS NOT NULL ORDER BY id LIMIT 1",
            {accountId});
        if (!row) return AckOutcome::NothingHandedOut;
        session.Execute("UPDATE notices SET acknowledged_at_ms = $2 WHERE id = $1", {row->Int(0), nowMs});
        Audit(session, {0,
                        accountId,
                        nowMs,
                        "notice acknowledged",
                        {},
                        {},
                        "notice " + std::to_string(row->Int(0)),
                        ""});
        return AckOutcome::Acknowledged;
    });
}

std::optional<std::int64_t> EarningsStore::PostNotice(std::int32_t accountId, std::string_view text,
                                                      When now) {
    return sql::Transact(database_, Access::Write, [&](Session& session) -> std::optional<std::int64_t> {
        const std::int64_t nowMs = NowIn(session, now);
        if (!session.QueryOne(Locked("SELECT id FROM accounts WHERE id = $1"), {accountId}))
            return std::nullopt;
        auto row = session.QueryOne(
            "INSERT INTO notices (account_id, message, posted_at_ms) VALUES ($1, $2, $3) RETURNING id",
            {accountId, std::string(text), nowMs});
        Audit(session,
              {0, accountId, nowMs, "notice posted", {}, {}, "notice " + std::to_string(row->Int(0)), ""});
        return row->Int(0);
    });
}

// Oldest registration first; the id settles the order of accounts registered in the same
// millisecond, so that repeated listings agree.
std::vector<Account> EarningsStore::ListAccounts() {
    return sql::Transact(database_, Access::Read, [&](Session& session) {
        std::vector<Account> accounts;
        for (const auto& row :
             session.Query(std::string(kAccountColumns) + " ORDER BY a.registered_at_ms, a.id")) {
            accounts.push_back(ReadAccount(row));
        }
        return accounts;
    });
}

std::vector<CashOut> EarningsStore::ListCashOuts(bool includeSettled) {
    return sql::Transact(database_, Access::Read, [&](Session& session) {
        std::string statement(kCashOutColumns);
        // The filter has to be added before the ORDER BY, since SQL accepts the clauses in that
        // order alone.
        if (!includeSettled) statement += " WHERE c.settled_at_ms IS NULL";
        statement += " ORDER BY c.id";
        std::vector<CashOut> cashOuts;
        for (const auto& row : session.Query(statement)) cashOuts.push_back(ReadCashOut(row));
        return cashOuts;
    });
}

// Writes in the caller's transaction, so the change and its audit row are kept or lost together.
// `entry.id` is ignored, as the database assigns the number.
void EarningsStore::Audit(Session& session, const AuditEntry& entry) {
    session.Execute(
        "INSERT INTO audit (account_id, at_ms, event, claimed_seconds, credited_seconds, detail, "
        "client_address)"
        " VALUES ($1, $2, $3, $4, $5, $6, $7)",
        {entry.accountId, entry.atMs, entry.event, OptionalValue(entry.claimedSeconds),
         OptionalValue(entry.creditedSeconds), entry.detail, entry.clientAddress});
}

void EarningsStore::Audit(std::int32_t accountId, std::string_view event, std::string_view detail,
                          std::string_view clientAddress, When now) {
    sql::Transact(database_, Access::Write, [&](Session& session) {
        const std::int64_t nowMs = NowIn(session, now);
        Audit(session, {0,
                        accountId,
                        nowMs,
                        std::string(event),
                        {},
                        {},
                        std::string(detail),
                        std::string(clientAddress)});
        return true;
    });
}

// Tokens are stored and compared as digests, so the caller must pass the digest and not the token.
// The column is unique, so a digest leads to one account at most.
std::optional<std::int32_t> EarningsStore::AccountOfDevice(std::string_view tokenDigest) {
    return sql::Transact(database_, Access::Read, [&](Session& session) -> std::optional<std::int32_t> {
        auto row = session.QueryOne("SELECT account_id FROM devices WHERE token_digest = $1",
                                    {std::string(tokenDigest)});
        if (!row) return std::nullopt;
        return static_cast<std::int32_t>(row->Int(0));
    });
}

namespace {

constexpr std::string_view kDeviceColumns =
    "SELECT d.id, d.account_id, d.token_digest, d.bound_at_ms, COALESCE(s.seen_at_ms, d.bound_at_ms)"
    " FROM devices d LEFT JOIN device_seen s ON s.device_id = d.id";

BoundDevice ReadDevice(const Row& row) {
    return BoundDevice{row.Int(0), static_cast<std::int32_t>(row.Int(1)), row.Text(2), row.Int(3),
                       row.Int(4)};
}

}  // namespace

std::optional<BoundDevice> EarningsStore::DeviceOfToken(std::string_view tokenDigest) {
    return sql::Transact(database_, Access::Read, [&](Session& session) -> std::optional<BoundDevice> {
        auto row = session.QueryOne(std::string(kDeviceColumns) + " WHERE d.token_digest = $1",
                                    {std::string(tokenDigest)});
        if (!row) return std::nullopt;
        return ReadDevice(*row);
    });
}

std::vector<BoundDevice> EarningsStore::DevicesOf(std::int32_t accountId) {
    return sql::Transact(database_, Access::Read, [&](Session& session) {
        std::vector<BoundDevice> devices;
        for (const auto& row : session.Query(
                 std::string(kDeviceColumns) + " WHERE d.account_id = $1 ORDER BY d.bound_at_ms, d.id",
                 {accountId})) {
            devices.push_back(ReadDevice(row));
        }
        return devices;
    });
}

void EarningsStore::MarkSeen(std::int64_t deviceId, When now) {
    sql::Transact(database_, Access::Write, [&](Session& session) {
        const std::int64_t nowMs = NowIn(session, now);
        // A device unbound meanwhile has no row to mark: nothing is inserted for it.
        return session.Execute(
            "INSERT INTO device_seen (device_id, seen_at_ms) SELECT id, $2 FROM devices WHERE id = $1"
            " ON CONFLICT (device_id) DO UPDATE SET seen_at_ms = excluded.seen_at_ms",
            {deviceId, nowMs});
    });
}

std::int64_t EarningsStore::SignOutOtherDevices(std::int32_t accountId, std::string_view keepDigest,
                                                std::string_view clientAddress, When now) {
    return sql::Transact(database_, Access::Write, [&](Session& session) {
        session.QueryOne(Locked("SELECT id FROM accounts WHERE id = $1"), {accountId});
        const std::int64_t nowMs = NowIn(session, now);
        // Their marks go with them (ON DELETE CASCADE).
        const std::int64_t gone =
            session.Execute("DELETE FROM devices WHERE account_id = $1 AND token_digest <> $2",
                            {accountId, std::string(keepDigest)});
        Audit(session, {0,
                        accountId,
                        nowMs,
                        "devices signed out",
                        {},
                        {},
                        std::to_string(gone) + " other devices",
                        std::string(clientAddress)});
        return gone;
    });
}

bool EarningsStore::StoreCode(std::int32_t accountId, std::string_view codeDigest,
                              std::string_view clientAddress, When now) {
    return sql::Transact(database_, Access::Write, [&](Session& session) {
        session.QueryOne(Locked("SELECT id FROM accounts WHERE id = $1"), {accountId});
        const std::int64_t nowMs = NowIn(session, now);
        const std::string address(clientAddress);
        // The codes of the last hour, from the audit (its index on account, event and time).
        const auto mailed = session.QueryOne(
            "SELECT COUNT(*), CAST(COALESCE(MAX(at_ms), 0) AS BIGINT) FROM audit"
            " WHERE account_id = $1 AND event = 'code mailed' AND at_ms > $2",
            {accountId, nowMs - 3'600'000});
        const std::int64_t inHour = mailed->Int(0);
        const std::int64_t latestMs = mailed->Int(1);
        if (inHour >= kCodesPerHour ||
            (inHour > 0 && nowMs - latestMs < kCodeBackOffMs << std::min<std::int64_t>(inHour - 1, 20))) {
            Audit(session, {0, accountId, nowMs, "code held back", {}, {}, "", address});
            return false;
        }
        session.Execute("DELETE FROM codes WHERE account_id = $1", {accountId});
        session.Execute(
            "INSERT INTO codes (account_id, code_digest, expires_at_ms, tries_left) VALUES ($1, $2, $3, $4)",
            {accountId, std::string(codeDigest), nowMs + kCodeLifetimeMs, std::int64_t{kCodeTries}});
        Audit(session, {0, accountId, nowMs, "code mailed", {}, {}, "", address});
        return true;
    });
}

ConfirmOutcome EarningsStore::Confirm(std::int32_t accountId, std::string_view codeDigest,
                                      const NewDevice& device, std::optional<std::string_view> replacing,
                                      int maxDevices, When now) {
    return sql::Transact(database_, Access::Write, [&](Session& session) {
        const std::int64_t nowMs = NowIn(session, now);
        if (!session.QueryOne(Locked("SELECT id FROM accounts WHERE id = $1"), {accountId})) {
            return ConfirmOutcome::NoLiveCode;
        }
        const auto audit = [&](std::string detail) {
            Audit(session,
                  {0, accountId, nowMs, "confirmation", {}, {}, std::move(detail), device.clientAddress});
        };
        auto code = session.QueryOne(
            "SELECT code_digest, expires_at_ms, tries_left FROM codes WHERE account_id = $1", {accountId});
        if (!code || code->Int(1) <= nowMs || code->Int(2) <= 0) {
            audit("refused: no live code");
            return ConfirmOutcome::NoLiveCode;
        }
        if (code->Text(0) != codeDigest) {
            if (code->Int(2) <= 1) {
                session.Execute("DELETE FROM codes WHERE account_id = $1", {accountId});
            } else {
                session.Execute("UPDATE codes SET tries_left = tries_left - 1 WHERE account_id = $1",
                                {accountId});
            }
            audit("refused: wrong code");
            return ConfirmOutcome::WrongCode;
        }
        std::int64_t replaced = 0;
        if (replacing) {
            replaced = session.Execute(
                "UPDATE devices SET token_digest = $3, client_address = $4, bound_at_ms = $5"
                " WHERE account_id = $1 AND token_digest = $2",
                {accountId, std::string(*replacing), device.tokenDigest, device.clientAddress, nowMs});
        }
        if (replaced == 0) {
            const auto count =
                session.QueryOne("SELECT COUNT(*) FROM devices WHERE account_id = $1", {accountId});
            if (count->Int(0) >= maxDevices) {
                audit("refused: the account has " + std::to_string(count->Int(0)) + " devices");
                return ConfirmOutcome::TooManyDevices;
            }
            session.Execute(
                "INSERT INTO devices (account_id, token_digest, client_address, bound_at_ms) VALUES ($1, $2, "
                "$3, $4)",
                {accountId, device.tokenDigest, device.clientAddress, nowMs});
        }
        session.Execute("DELETE FROM codes WHERE account_id = $1", {accountId});
        // Devices bound before the address was first proved proved nothing: whoever registered
        // someone else's address loses the device once the owner proves it.
        if (!session.QueryOne("SELECT account_id FROM proved_emails WHERE account_id = $1", {accountId})) {
            session.Execute("DELETE FROM devices WHERE account_id = $1 AND token_digest <> $2",
                            {accountId, device.tokenDigest});
        }
        session.Execute(
            "INSERT INTO proved_emails (account_id, proved_at_ms) VALUES ($1, $2) ON CONFLICT DO NOTHING",
            {accountId, nowMs});
        audit(replaced ? "address proved; the device's token renewed" : "address proved; a device bound");
        return ConfirmOutcome::Confirmed;
    });
}

// Newest first, settled and waiting alike, whereas ListCashOuts runs from the oldest. An unknown
// account gives an empty list.
std::vector<CashOut> EarningsStore::CashOutsOf(std::int32_t accountId) {
    return sql::Transact(database_, Access::Read, [&](Session& session) {
        std::vector<CashOut> cashOuts;
        for (const auto& row : session.Query(
                 std::string(kCashOutColumns) + " WHERE c.account_id = $1 ORDER BY c.id DESC", {accountId})) {
            cashOuts.push_back(ReadCashOut(row));
        }
        return cashOuts;
    });
}

// The account's whole history, oldest first and without a limit; RecentUploads is the bounded
// choice.
std::vector<AuditEntry> EarningsStore::AuditOf(std::int32_t accountId) {
    return sql::Transact(database_, Access::Read, [&](Session& session) {
        std::vector<AuditEntry> entries;
        for (const auto& row :
             session.Query(std::string(kAuditColumns) + " WHERE account_id = $1 ORDER BY id", {accountId})) {
            entries.push_back(ReadAudit(row));
        }
        return entries;
    });
}

// The newest uploads first, at most `limit` of them, including those that credited nothing.
std::vector<AuditEntry> EarningsStore::RecentUploads(std::int32_t accountId, std::size_t limit) {
    return sql::Transact(database_, Access::Read, [&](Session& session) {
        std::vector<AuditEntry> entries;
        for (const auto& row :
             session.Query(std::string(kAuditColumns) +
                               " WHERE account_id = $1 AND event = 'upload' ORDER BY id DESC LIMIT $2",
                           {accountId, static_cast<std::int64_t>(limit)})) {
            entries.push_back(ReadAudit(row));
        }
        return entries;
    });
}

// The same sum that RecordUpload holds against the daily cap, here in a read transaction of its
// own and without the account's lock.
std::int64_t EarningsStore::CreditedSince(std::int32_t accountId, std::int64_t sinceMs) {
    return sql::Transact(database_, Access::Read,
                         [&](Session& session) { return CreditedIn(session, accountId, sinceMs); });
}

AccountSignals EarningsStore::SignalsOf(std::int32_t accountId, When now) {
    return sql::Transact(database_, Access::Read, [&](Session& session) {
        const std::int64_t nowMs = NowIn(session, now);
        AccountSignals signals;
        signals.devices =
            session.QueryOne("SELECT COUNT(*) FROM devices WHERE account_id = $1", {accountId})->Int(0);
        signals.accountsSharingAddress =
            session
                .QueryOne(
                    "SELECT COUNT(DISTINCT other.account_id) FROM devices mine JOIN devices other"
                    " ON other.client_address = mine.client_address AND other.account_id <> mine.account_id"
                    " WHERE mine.account_id = $1",
                    {accountId})
                ->Int(0);
        if (auto row = session.QueryOne("SELECT play_seconds, registered_at_ms FROM accounts WHERE id = $1",
                                        {accountId})) {
            const std::int64_t ageSeconds = (nowMs - row->Int(1)) / 1000;
            signals.playPercentOfAge = ageSeconds > 0 ? row->Int(0) * 100 / ageSeconds : 0;
        }
        return signals;
    });
}

std::int64_t EarningsStore::NowIn(Session& session, const When& now) const {
    if (now.Given()) return *now.Given();
    return session.QueryOne(database_.ClockQuery())->Int(0);
}

std::int64_t EarningsStore::NowMs(When now) {
    if (now.Given()) return *now.Given();
    return sql::Transact(database_, Access::Read, [&](Session& session) { return NowIn(session, now); });
}

bool EarningsStore::AllowRequest(std::string_view kind, std::string_view clientAddress, int perMinute,
                                 When now) {
    const std::string kindText(kind);
    const std::string address(clientAddress);
    return sql::Transact(database_, Access::Write, [&](Session& session) {
        return CountRequest(session, kindText, address, perMinute, NowIn(session, now));
    });
}

bool EarningsStore::CountRequest(Session& session, const std::string& kind, const std::string& client,
                                 int perMinute, std::int64_t nowMs) {
    constexpr std::int64_t kWindowMs = 60'000;
    if (perMinute <= 0) return false;
    const std::int64_t spacingMs = std::max<std::int64_t>(1, kWindowMs / perMinute);
    // Once a minute per process, rows whose moment has passed go.
    std::int64_t last = lastSweepMs_.load();
    if (nowMs - last >= kWindowMs && lastSweepMs_.compare_exchange_strong(last, nowMs)) {
        session.Execute("DELETE FROM rate_limits WHERE due_at_ms < $1", {nowMs - kWindowMs});
    }
    // The row exists before it is locked, so that two processes counting the same client at once
    // take turns on it.
    session.Execute(
        "INSERT INTO rate_limits (kind, client_address, due_at_ms, refused) VALUES ($1, $2, 0, 0)"
        " ON CONFLICT DO NOTHING",
        {kind, client});
    const auto row = session.QueryOne(
        Locked("SELECT due_at_ms FROM rate_limits WHERE kind = $1 AND client_address = $2"), {kind, client});
    // Each request moves the moment on by one spacing from now or from where it stood; within the
    // limit while it stays within a window of now. A refused request moves it too (up to a window
    // and a spacing ahead), so that knocking on keeps the client refused.
    const std::int64_t due = std::max(row->Int(0), nowMs) + spacingMs;
    const bool allowed = due - nowMs <= kWindowMs;
    session.Execute(
        "UPDATE rate_limits SET due_at_ms = $3, refused = refused + $4 WHERE kind = $1 AND client_address = "
        "$2",
        {kind, client, std::min(due, nowMs + kWindowMs + spacingMs), std::int64_t{allowed ? 0 : 1}});
    return allowed;
}

std::vector<RefusedClient> EarningsStore::RefusedClients(When now) {
    return sql::Transact(database_, Access::Read, [&](Session& session) {
        const std::int64_t nowMs = NowIn(session, now);
        std::vector<RefusedClient> clients;
        for (const auto& row : session.Query(
                 "SELECT kind, client_address, refused FROM rate_limits WHERE refused > 0 AND due_at_ms >= $1"
                 " ORDER BY refused DESC, kind, client_address LIMIT 50",
                 {nowMs - 60'000})) {
            clients.push_back({row.Text(0), row.Text(1), row.Int(2)});
        }
        return clients;
    });
}

std::vector<AccountUnderPressure> EarningsStore::AccountsUnderPressure(std::int64_t sinceMs) {
    return sql::Transact(database_, Access::Read, [&](Session& session) {
        std::vector<AccountUnderPressure> accounts;
        for (const auto& row : session.Query(
                 "SELECT u.account_id, a.email,"
                 " SUM(CASE WHEN u.event = 'confirmation' AND u.detail = 'refused: wrong code' THEN 1 ELSE 0 "
                 "END),"
                 " SUM(CASE WHEN u.event = 'confirmation' AND u.detail = 'refused: no live code' THEN 1 ELSE "
                 "0 END),"
                 " SUM(CASE WHEN u.event = 'code mailed' THEN 1 ELSE 0 END),"
                 " SUM(CASE WHEN u.event = 'code held back' THEN 1 ELSE 0 END),"
                 " COUNT(DISTINCT u.client_address)"
                 " FROM audit u JOIN accounts a ON a.id = u.account_id"
                 " WHERE u.at_ms > $1 AND u.event IN ('confirmation', 'code mailed', 'code held back')"
                 " GROUP BY u.account_id, a.email"
                 " HAVING SUM(CASE WHEN u.event = 'code held back' OR u.detail LIKE 'refused:%' THEN 1 ELSE "
                 "0 END) > 0"
                 " ORDER BY 3 DESC, 6 DESC, 1 LIMIT 50",
                 {sinceMs})) {
            accounts.push_back({static_cast<std::int32_t>(row.Int(0)), row.Text(1), row.Int(2), row.Int(3),
                                row.Int(4), row.Int(5), row.Int(6)});
        }
        return accounts;
    });
}

}  // namespace velmora::server
