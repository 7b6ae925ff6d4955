// The common face of the two storage engines: pooled connections, parameterised statements and
// transactions, so that the earnings storage is written once for SQLite and for PostgreSQL.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace velmora::server::sql {

// The moment by which a transaction must have ended: a database that does not answer by then
// fails the transaction (Error), so that a stuck database costs a request at most this long.
using Deadline = std::chrono::steady_clock::time_point;
inline constexpr std::chrono::milliseconds kTransactionTimeLimit{1200};

// The moment by which the request the calling thread serves must be answered, for as long as the
// object lives: transactions started meanwhile end by then at the latest, so that time a request
// spent queueing for a thread counts against its limit too.
class RequestDeadline {
  public:
    explicit RequestDeadline(Deadline deadline);
    ~RequestDeadline();
    RequestDeadline(const RequestDeadline&) = delete;
    RequestDeadline& operator=(const RequestDeadline&) = delete;

  private:
    Deadline previous_;
};

// When a transaction starting now must end: kTransactionTimeLimit from now, or the request's
// deadline when that comes first. Throws Error when that moment has already passed.
Deadline TransactionDeadline();

// A statement parameter or a column value: NULL, an integer or a text.
using Value = std::variant<std::monostate, std::int64_t, std::string>;

// A storage failure: the database cannot be reached or opened, a statement failed, a transaction
// could not commit. Its message never carries a connection password or a parameter value.
class Error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class Row {
  public:
    explicit Row(std::vector<Value> values) : values_(std::move(values)) {}

    std::size_t Size() const { return values_.size(); }
    bool IsNull(std::size_t column) const;
    // Throw Error when the column is absent or of another kind.
    std::int64_t Int(std::size_t column) const;
    const std::string& Text(std::size_t column) const;
    std::optional<std::int64_t> OptionalInt(std::size_t column) const;

  private:
    std::vector<Value> values_;
};

// One connection inside one open transaction. Statements name their parameters $1, $2, ...; values
// travel apart from the statement text and are never spliced into it.
class Session {
  public:
    virtual ~Session() = default;

    virtual std::vector<Row> Query(std::string_view statement, std::span<const Value> params) = 0;
    // Rows changed by an INSERT, UPDATE or DELETE.
    virtual std::int64_t Execute(std::string_view statement, std::span<const Value> params) = 0;

    std::vector<Row> Query(std::string_view statement, std::initializer_list<Value> params = {}) {
        return Query(statement, std::span<const Value>(params.begin(), params.size()));
    }
    std::int64_t Execute(std::string_view statement, std::initializer_list<Value> params = {}) {
        return Execute(statement, std::span<const Value>(params.begin(), params.size()));
    }
    // The first row, or nothing when the statement returns none.
    std::optional<Row> QueryOne(std::string_view statement, std::initializer_list<Value> params = {});
};

// A Read transaction is for one statement: the engine may run it without a transaction of its
// own, where a single statement sees one consistent state anyway.
enum class Access { Read, Write };

class Database {
  public:
    virtual ~Database() = default;

    // Runs `work` in one transaction on a pooled connection: committed when `work` returns, rolled
    // back when it throws (the exception goes on). Waiting for a connection, a lock or the
    // database's answer ends with Error once kTransactionTimeLimit has passed. Rows a write transaction reads
    // with RowLock() stay locked until it ends, in this process and in any other on the same database.
    virtual void Transact(Access access, const std::function<void(Session&)>& work) = 0;

    // Appended to a SELECT of a row the transaction goes on to change: " FOR UPDATE" where rows are
    // locked one by one, empty where a write transaction already excludes every other writer.
    virtual std::string_view RowLock() const = 0;
    // The column definition of an integer key that numbers itself.
    virtual std::string_view SerialKey() const = 0;
    // Runs the statements (each of them idempotent, "IF NOT EXISTS") in one transaction that no
    // other process runs at the same time.
    virtual void CreateSchema(std::span<const std::string> statements) = 0;
    // "sqlite" or "postgresql".
    virtual std::string_view EngineName() const = 0;
    // A statement whose one row and column is the database's own clock, in milliseconds since
    // 1970-01-01 00:00 UTC: every server process on the database reads the same clock, whatever
    // the clock of the machine it runs on says.
    virtual std::string_view ClockQuery() const = 0;
};

// Opens "sqlite:PATH" (the file is created when missing) or "postgresql://..." / "postgres://..."
// (a libpq connection URI) with at most `poolSize` connections. Throws Error.
std::unique_ptr<Database> OpenDatabase(std::string_view url, std::size_t poolSize);

std::unique_ptr<Database> OpenSqlite(const std::string& path, std::size_t poolSize);
std::unique_ptr<Database> OpenPostgres(const std::string& uri, std::size_t poolSize);

// `work` run by Database::Transact, its result handed back.
template <class Work>
auto Transact(Database& database, Access access, Work&& work) {
    using Result = decltype(work(std::declval<Session&>()));
    std::optional<Result> result;
    database.Transact(access, [&](Session& session) { result.emplace(work(session)); });
    return std::move(*result);
}

}  // namespace velmora::server::sql
