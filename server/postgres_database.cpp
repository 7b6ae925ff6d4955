// The PostgreSQL storage engine for a deployment of several stateless server processes: libpq,
// parameterised statements, rows locked one by one, the schema created under an advisory lock.
#include <libpq-fe.h>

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

struct ResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

class PostgresConnection {
  public:
    explicit PostgresConnection(const std::string& uri) : connection_(PQconnectdb(uri.c_str())) {
        if (!connection_) throw Error("postgresql: out of memory");
        if (PQstatus(connection_) != CONNECTION_OK) {
            std::string message = PQerrorMessage(connection_);
            while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
            PQfinish(connection_);
            throw Error("postgresql: cannot connect: " + message);
        }
        // "relation already exists, skipping" and the like would land on the server's stderr.
        PQsetNoticeProcessor(
            connection_, [](void*, const char*) {}, nullptr);
    }
    ~PostgresConnection() { PQfinish(connection_); }
    PostgresConnection(const PostgresConnection&) = delete;
    PostgresConnection& operator=(const PostgresConnection&) = delete;

    bool Broken() const { return PQstatus(connection_) != CONNECTION_OK; }

    Result Run(std::string_view statement, std::span<const Value> params) {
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
        Result result(PQexecParams(connection_, text.c_str(), static_cast<int>(params.size()), types.data(),
                                   values.data(), nullptr, nullptr, 0));
        const auto status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
            throw Error(ResultError(result.get(), connection_));
        return result;
    }

  private:
    PGconn* connection_;
};

class PostgresSession final : public Session {
  public:
    explicit PostgresSession(PostgresConnection& connection) : connection_(connection) {}

    std::vector<Row> Query(std::string_view statement, std::span<const Value> params) override {
        Result result = connection_.Run(statement, params);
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
        Result result = connection_.Run(statement, params);
        const char* changed = PQcmdTuples(result.get());
        std::int64_t count = 0;
        if (changed && *changed)
            std::from_chars(changed, changed + std::char_traits<char>::length(changed), count);
        return count;
    }

  private:
    PostgresConnection& connection_;
};

class PostgresDatabase final : public Database {
  public:
    PostgresDatabase(std::string uri, std::size_t poolSize)
        : uri_(std::move(uri)),
          pool_(poolSize, [this] { return std::make_unique<PostgresConnection>(uri_); }) {
        // Connect once now, so a wrong address fails at start and not at the first request.
        auto lease = pool_.Acquire();
    }

    void Transact(Access access, const std::function<void(Session&)>& work) override {
        auto lease = Begin(access);
        try {
            PostgresSession session(*lease);
            work(session);
            lease->Run("COMMIT", {});
        } catch (...) {
            if (lease->Broken()) {
                lease.Discard();
            } else {
                try {
                    lease->Run("ROLLBACK", {});
                } catch (const Error&) {
                    lease.Discard();
                }
            }
            throw;
        }
    }

    std::string_view RowLock() const override { return " FOR UPDATE"; }
    std::string_view SerialKey() const override {
        return "BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY";
    }
    void CreateSchema(std::span<const std::string> statements) override {
        // Two processes creating the same table at once can both pass "IF NOT EXISTS" and then
        // collide in the catalogue; the advisory lock lets one finish first.
        Transact(Access::Write, [&](Session& session) {
            session.Query("SELECT pg_advisory_xact_lock($1)", {kSchemaLockKey});
            for (const auto& statement : statements) session.Execute(statement);
        });
    }
    std::string_view EngineName() const override { return "postgresql"; }

  private:
    // A pooled connection with a transaction open. A connection that broke while it was idle (the
    // database restarted) only shows it when used: it is replaced once before the failure counts.
    ConnectionPool<PostgresConnection>::Lease Begin(Access access) {
        const char* begin = access == Access::Write ? "BEGIN" : "BEGIN READ ONLY";
        for (int attempt = 0;; ++attempt) {
            auto lease = pool_.Acquire();
            try {
                lease->Run(begin, {});
                return lease;
            } catch (const Error&) {
                const bool broken = lease->Broken();
                if (broken) lease.Discard();
                if (!broken || attempt > 0) throw;
            }
        }
    }

    std::string uri_;
    ConnectionPool<PostgresConnection> pool_;
};

}  // namespace

std::unique_ptr<Database> OpenPostgres(const std::string& uri, std::size_t poolSize) {
    return std::make_unique<PostgresDatabase>(uri, poolSize);
}

}  // namespace velmora::server::sql
