// The earnings accounts on SQL: every change of an account runs in one write transaction that
// first locks the account's row, so two uploads (or a cash-out and its settlement) never
// interleave, whichever server process handles them.
#include "server/earnings_store.h"

#include <random>

#include "server/credit_policy.h"
#include "server/email_address.h"

namespace velmora::server {

namespace {

using sql::Access;
using sql::Row;
using sql::Session;

constexpr std::string_view kAccountColumns =
    "SELECT a.id, a.game_id, a.email, a.play_seconds, a.cashed_seconds, a.registered_at_ms, "
    "a.last_upload_at_ms,"
    " CASE WHEN EXISTS (SELECT 1 FROM cash_outs c WHERE c.account_id = a.id AND c.settled_at_ms IS NULL)"
    " THEN 1 ELSE 0 END FROM accounts a";

constexpr std::string_view kCashOutColumns =
    "SELECT c.id, c.account_id, a.email, c.seconds, c.requested_at_ms, c.settled_at_ms"
    " FROM cash_outs c JOIN accounts a ON a.id = c.account_id";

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
    return account;
}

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
    thread_local std::random_device device;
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
        "CREATE INDEX IF NOT EXISTS notices_waiting ON notices (account_id, id) WHERE acknowledged_at_ms IS "
        "NULL",
    };
}

}  // namespace

EarningsStore::EarningsStore(sql::Database& database) : database_(database) {
    const auto schema = Schema(database_.SerialKey());
    database_.CreateSchema(schema);
}

std::string EarningsStore::Locked(std::string_view select) const {
    return std::string(select) + std::string(database_.RowLock());
}

Registration EarningsStore::Register(std::int32_t gameId, std::string_view email, std::int64_t nowMs) {
    const std::string key = EmailKey(email);
    return sql::Transact(database_, Access::Write, [&](Session& session) {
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
            if (!inserted.empty()) return Registration{RegisterOutcome::Created, id};
        }
        throw sql::Error("no free account id found");
    });
}

std::optional<Account> EarningsStore::FindAccount(std::int32_t id) {
    return sql::Transact(database_, Access::Read, [&](Session& session) -> std::optional<Account> {
        auto row = session.QueryOne(std::string(kAccountColumns) + " WHERE a.id = $1", {id});
        if (!row) return std::nullopt;
        return ReadAccount(*row);
    });
}

std::optional<Account> EarningsStore::FindAccountByEmail(std::string_view email) {
    const std::string key = EmailKey(email);
    return sql::Transact(database_, Access::Read, [&](Session& session) -> std::optional<Account> {
        auto row = session.QueryOne(std::string(kAccountColumns) + " WHERE a.email_key = $1", {key});
        if (!row) return std::nullopt;
        return ReadAccount(*row);
    });
}

std::optional<Upload> EarningsStore::RecordUpload(std::int32_t id, std::int64_t claimedTotalSeconds,
                                                  std::int64_t nowMs) {
    return sql::Transact(database_, Access::Write, [&](Session& session) -> std::optional<Upload> {
        auto row = session.QueryOne(
            Locked("SELECT play_seconds, last_upload_at_ms FROM accounts WHERE id = $1"), {id});
        if (!row) return std::nullopt;
        const std::int64_t playSeconds = row->Int(0);
        const std::int64_t anchorMs = row->Int(1);
        const std::int64_t credited = CreditedSeconds(playSeconds, claimedTotalSeconds, anchorMs, nowMs);
        session.Execute("UPDATE accounts SET play_seconds = $2, last_upload_at_ms = $3 WHERE id = $1",
                        {id, playSeconds + credited, NextAnchorMs(anchorMs, credited, nowMs)});
        return Upload{credited, playSeconds + credited};
    });
}

CashOutOutcome EarningsStore::RequestCashOut(std::int32_t id, std::int64_t nowMs) {
    return sql::Transact(database_, Access::Write, [&](Session& session) {
        auto row =
            session.QueryOne(Locked("SELECT play_seconds, cashed_seconds FROM accounts WHERE id = $1"), {id});
        if (!row) return CashOutOutcome::NoAccount;
        if (session.QueryOne("SELECT id FROM cash_outs WHERE account_id = $1 AND settled_at_ms IS NULL",
                             {id})) {
            return CashOutOutcome::AlreadyPending;
        }
        const std::int64_t balance = row->Int(0) - row->Int(1);
        if (balance < kCashOutMinimumSeconds) return CashOutOutcome::BelowMinimum;
        session.Execute("INSERT INTO cash_outs (account_id, seconds, requested_at_ms) VALUES ($1, $2, $3)",
                        {id, balance, nowMs});
        session.Execute("UPDATE accounts SET cashed_seconds = cashed_seconds + $2 WHERE id = $1",
                        {id, balance});
        return CashOutOutcome::Accepted;
    });
}

Settlement EarningsStore::SettleCashOut(std::int32_t accountId, std::int64_t nowMs) {
    return sql::Transact(database_, Access::Write, [&](Session& session) {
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
        return Settlement{SettleOutcome::Settled, std::move(cashOut)};
    });
}

NoticeFetch EarningsStore::NextNotice(std::int32_t accountId, std::int64_t nowMs) {
    return sql::Transact(database_, Access::Write, [&](Session& session) {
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
        }
        return NoticeFetch{true, std::move(notice)};
    });
}

AckOutcome EarningsStore::AcknowledgeNotice(std::int32_t accountId, std::int64_t nowMs) {
    return sql::Transact(database_, Access::Write, [&](Session& session) {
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
        return AckOutcome::Acknowledged;
    });
}

std::optional<std::int64_t> EarningsStore::PostNotice(std::int32_t accountId, std::string_view text,
                                                      std::int64_t nowMs) {
    return sql::Transact(database_, Access::Write, [&](Session& session) -> std::optional<std::int64_t> {
        if (!session.QueryOne(Locked("SELECT id FROM accounts WHERE id = $1"), {accountId}))
            return std::nullopt;
        auto row = session.QueryOne(
            "INSERT INTO notices (account_id, message, posted_at_ms) VALUES ($1, $2, $3) RETURNING id",
            {accountId, std::string(text), nowMs});
        return row->Int(0);
    });
}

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
        if (!includeSettled) statement += " WHERE c.settled_at_ms IS NULL";
        statement += " ORDER BY c.id";
        std::vector<CashOut> cashOuts;
        for (const auto& row : session.Query(statement)) cashOuts.push_back(ReadCashOut(row));
        return cashOuts;
    });
}

}  // namespace velmora::server
