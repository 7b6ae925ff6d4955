// The PostgreSQL storage engine for a deployment of several stateless server processes: libpq,
// parameterised statements, rows locked one by one, the schema created under an advisory lock.
#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <charconv>

#include "server/connection_pool.h"
#include "server/sql.h"

namespace velmora::server::sql {

namespace {

// Type ids of the built-in types the earnings schema uses.
constexpr Oid kInt8 = 20;
constexpr Oid kInt2 = 21;
constexpr Oid kInt4 = 23;
constexpr Oid kText = 25;

// Any number serves, as long as no other schema of the same database picks it.
constexpr std::int64_t kSchemaLockKey = 0x76656C6D6F7261;  // "velmora"

// The primary message only: the detail lines may quote a row's values, e-mail addresses included.
std::string ResultError(const PGresult* result, PGconn* connection) {
    const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    std::string message = primary ? primary : PQerrorMessage(connection);
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    return "postgresql: " + message;
}

// A statement the connection's role may not run: insufficient_privilege.
class PrivilegeError final : public Error {
  public:
    using Error::Error;
};

struct ResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// Milliseconds left until `deadline`, at least 0.
int RemainingMs(Deadline deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<std::int64_t>(0, left.count()));
}

// Waits until the socket is readable (or writable), the deadline passes (false) or it fails.
bool WaitForSocket(int socket, bool forWriting, Deadline deadline) {
    while (true) {
        pollfd ready{socket, static_cast<short>(forWriting ? POLLOUT : POLLIN), 0};
        const int rc = poll(&ready, 1, RemainingMs(deadline));
        if (rc > 0) return true;
        if (rc == 0) return false;
        if (errno != EINTR) return true;  // the next libpq call reports the failure
    }
}

class PostgresConnection {
  public:
    // Connects without blocking past `deadline`: a database that accepts the connection but does
    // not answer (stopped with SIGSTOP, a stuck machine) fails like one that refuses it.
    PostgresConnection(const std::string& uri, Deadline deadline) : connection_(PQconnectStart(uri.c_str())) {
        if (!connection_) throw Error("postgresql: out of memory");
        PostgresPollingStatusType polling = PGRES_POLLING_WRITING;
        while (PQstatus(connection_) != CONNECTION_BAD && polling != PGRES_POLLING_OK &&
               polling != PGRES_POLLING_FAILED) {
            if (!WaitForSocket(PQsocket(connection_), polling == PGRES_POLLING_WRITING, deadline)) {
                PQfinish(connection_);
                throw Error("postgresql: cannot connect: no answer in time");
            }
            polling = PQconnectPoll(connection_);
        }
        if (PQstatus(connection_) != CONNECTION_OK) {
            std::string message = PQerrorMessage(connection_);
            while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
            PQfinish(connection_);
            throw Error("postgresql: cannot connect: " + message);
        }
        // "relation already exists, skipping" and the like would land on the server's stderr.
        PQsetNoticeProcessor(
            connection_, [](void*, const char*) {}, nullptr);
        // The database's own limit, for what the server cannot see from here: a statement that
        // waits for a row another transaction holds locked.
        try {
            Run("SET statement_timeout = " + std::to_string(kTransactionTimeLimit.count()), {}, deadline);
        } catch (...) {
            PQfinish(connection_);
            throw;
        }
    }
    ~PostgresConnection() { PQfinish(connection_); }
    PostgresConnection(const PostgresConnection&) = delete;
    PostgresConnection& operator=(const PostgresConnection&) = delete;

    // Broken, or in a state nobody knows after an answer that did not come in time.
    bool Broken() const { return timedOut_ || PQstatus(connection_) != CONNECTION_OK; }
    bool TimedOut() const { return timedOut_; }

    Result Run(std::string_view statement, std::span<const Value> params, Deadline deadline) {
        const std::string text(statement);
        std::vector<std::string> storage(params.size());
        std::vector<const char*> values(params.size(), nullptr);
        std::vector<Oid> types(params.size(), 0);
        for (std::size_t i = 0; i < params.size(); ++i) {
            if (const auto* number = std::get_if<std::int64_t>(&params[i])) {
                storage[i] = std::to_string(*number);
                values[i] = storage[i].c_str();
                types[i] = kInt8;
            } else if (const auto* string = std::get_if<std::string>(&params[i])) {
                values[i] = string->c_str();
                types[i] = kText;
            }
        }
        if (!PQsendQueryParams(connection_, text.c_str(), static_cast<int>(params.size()), types.data(),
                               values.data(), nullptr, nullptr, 0)) {
            throw Error(ResultError(nullptr, connection_));
        }
        // The statements are small: sending them does not block; the answer is waited for here.
        while (PQisBusy(connection_)) {
            if (!WaitForSocket(PQsocket(connection_), false, deadline)) {
                timedOut_ = true;
                throw Error("postgresql: no answer in time");
            }
            if (!PQconsumeInput(connection_)) throw Error(ResultError(nullptr, connection_));
        }
        Result result;
        while (PGresult* next = PQgetResult(connection_)) {
            if (!result) {
                result.reset(next);
            } else {
                PQclear(next);
            }
        }
        const auto status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            const char* state = result ? PQresultErrorField(result.get(), PG_DIAG_SQLSTATE) : nullptr;
            if (state && std::string_view(state) == "42501")
                throw PrivilegeError(ResultError(result.get(), connection_));
            throw Error(ResultError(result.get(), connection_));
        }
        return result;
    }

  private:
    PGconn* connection_;
    bool timedOut_ = false;
};

class PostgresSession final : public Session {
  public:
    PostgresSession(PostgresConnection& connection, Deadline deadline)
        : connection_(connection), deadline_(deadline) {}

    std::vector<Row> Query(std::string_view statement, std::span<const Value> params) override {
        Result result = connection_.Run(statement, params, deadline_);
        const int rowCount = PQntuples(result.get());
        const int columns = PQnfields(result.get());
        std::vector<Row> rows;
        rows.reserve(static_cast<std::size_t>(rowCount));
        for (int r = 0; r < rowCount; ++r) {
            std::vector<Value> values;
            values.reserve(static_cast<std::size_t>(columns));
            for (int c = 0; c < columns; ++c) {
                if (PQgetisnull(result.get(), r, c)) {
                    values.emplace_back(std::monostate{});
                    continue;
                }
                const char* text = PQgetvalue(result.get(), r, c);
                const int length = PQgetlength(result.get(), r, c);
                const Oid type = PQftype(result.get(), c);
                if (type == kInt8 || type == kInt4 || type == kInt2) {
                    std::int64_t number = 0;
                    const auto [end, ec] = std::from_chars(text, text + length, number);
                    if (ec != std::errc() || end != text + length)
                        throw Error("postgresql: unreadable integer");
                    values.emplace_back(number);
                } else {
                    values.emplace_back(std::string(text, static_cast<std::size_t>(length)));
                }
            }
            rows.emplace_back(std::move(values));
        }
        return rows;
    }

    std::int64_t Execute(std::string_view statement, std::span<const Value> params) override {
        Result result = connection_.Run(statement, params, deadline_);
        const char* changed = PQcmdTuples(result.get());
        std::int64_t count = 0;
        if (changed && *changed)
            std::from_chars(changed, changed + std::char_traits<char>::length(changed), count);
        return count;
    }

  private:
    PostgresConnection& connection_;
    const Deadline deadline_;
};

class PostgresDatabase final : public Database {
  public:
    PostgresDatabase(std::string uri, std::size_t poolSize)
        : uri_(std::move(uri)), pool_(poolSize, [this](Deadline deadline) {
              return std::make_unique<PostgresConnection>(uri_, deadline);
          }) {
        // Connect once now, so a wrong address fails at start and not at the first request.
        auto lease = pool_.Acquire(std::chrono::steady_clock::now() + kStartTimeLimit);
    }

    void Transact(Access access, const std::function<void(Session&)>& work) override {
        TransactUntil(access, work, TransactionDeadline());
    }

    std::string_view RowLock() const override { return " FOR UPDATE"; }
    std::string_view SerialKey() const override {
        return "BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY";
    }
    void CreateSchema(std::span<const std::string> statements) override {
        // Two processes creating the same table at once can both pass "IF NOT EXISTS" and then
        // collide in the catalogue; the advisory lock lets one finish first. Processes starting
        // together may wait for each other here longer than a request would.
        TransactUntil(
            Access::Write,
            [&](Session& session) {
                session.Execute("SET LOCAL statement_timeout = 0");
                session.Query("SELECT pg_advisory_xact_lock($1)", {kSchemaLockKey});
                // A role that owns no table (a deployment's least-privileged server role) may not
                // even ask "IF NOT EXISTS" of the tables an administrator made for it: such a step
                // is passed over, and a table that is really missing fails the first request.
                for (const auto& statement : statements) {
                    session.Execute("SAVEPOINT schema_step");
                    try {
                        session.Execute(statement);
                        session.Execute("RELEASE SAVEPOINT schema_step");
                    } catch (const PrivilegeError&) {
                        session.Execute("ROLLBACK TO SAVEPOINT schema_step");
                    }
                }
            },
            std::chrono::steady_clock::now() + kStartTimeLimit);
    }
    std::string_view EngineName() const override { return "postgresql"; }
    // The clock of the database's machine, read when the statement runs (not when the transaction
    // began).
    std::string_view ClockQuery() const override {
        return "SELECT CAST(FLOOR(EXTRACT(EPOCH FROM clock_timestamp()) * 1000) AS BIGINT)";
    }

  private:
    static constexpr std::chrono::seconds kStartTimeLimit{30};

    void TransactUntil(Access access, const std::function<void(Session&)>& work, Deadline deadline) {
        if (access == Access::Read) return ReadUntil(work, deadline);
        auto lease = Begin(deadline);
        try {
            PostgresSession session(*lease, deadline);
            work(session);
            lease->Run("COMMIT", {}, deadline);
        } catch (...) {
            if (lease->Broken()) {
                lease.Discard();
            } else {
                try {
                    lease->Run("ROLLBACK", {}, deadline);
                } catch (const Error&) {
                    lease.Discard();
                }
            }
            throw;
        }
    }

    // A pooled connection with a write transaction open. A connection that broke while it was idle
    // (the database restarted) only shows it when used: it is replaced once before the failure
    // counts, unless the database did not answer at all.
    ConnectionPool<PostgresConnection>::Lease Begin(Deadline deadline) {
        for (int attempt = 0;; ++attempt) {
            auto lease = pool_.Acquire(deadline);
            try {
                lease->Run("BEGIN", {}, deadline);
                return lease;
            } catch (const Error&) {
                if (!ReplaceOnce(lease, attempt)) throw;
            }
        }
    }

    // A read runs its statement without BEGIN and COMMIT, a third of the round trips: every read
    // of the earnings store is one statement, which sees one snapshot on its own. Being a read, it
    // is simply run again on a fresh connection when the pooled one turned out broken.
    void ReadUntil(const std::function<void(Session&)>& work, Deadline deadline) {
        for (int attempt = 0;; ++attempt) {
            auto lease = pool_.Acquire(deadline);
            try {
                PostgresSession session(*lease, deadline);
                work(session);
                return;
            } catch (const Error&) {
                if (!ReplaceOnce(lease, attempt)) throw;
            }
        }
    }

    // After a failure on a pooled connection: a broken one is dropped; true when the work is to be
    // tried once more on another (the connection broke while idle, and this was the first try).
    static bool ReplaceOnce(ConnectionPool<PostgresConnection>::Lease& lease, int attempt) {
        const bool broken = lease->Broken();
        const bool timedOut = lease->TimedOut();
        if (broken) lease.Discard();
        return broken && !timedOut && attempt == 0;
    }

    std::string uri_;
    ConnectionPool<PostgresConnection> pool_;
};

}  // namespace

std::unique_ptr<Database> OpenPostgres(const std::string& uri, std::size_t poolSize) {
    return std::make_unique<PostgresDatabase>(uri, poolSize);
}

}  // namespace velmora::server::sql
