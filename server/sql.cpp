// Rows, single-row queries and the choice of storage engine by URL.
#include "server/sql.h"

#include <algorithm>

namespace velmora::server::sql {

namespace {

// Kept per thread, so requests served side by side do not cut each other's time. The maximum
// stands for no request limit.
thread_local Deadline requestDeadline = Deadline::max();

}  // namespace

// Objects nest on one thread: the inner deadline replaces the outer one, even if it is later,
// until the destructor puts the outer one back.
RequestDeadline::RequestDeadline(Deadline deadline) : previous_(requestDeadline) {
    requestDeadline = deadline;
}

RequestDeadline::~RequestDeadline() {
    requestDeadline = previous_;
}

Deadline TransactionDeadline() {
    const auto now = std::chrono::steady_clock::now();
    if (requestDeadline <= now) throw Error("the request ran out of time before it reached the database");
    // With 500 ms of the request left the transaction gets 500 ms; with 3 s left it gets 1200 ms.
    return std::min(now + kTransactionTimeLimit, requestDeadline);
}

bool Row::IsNull(std::size_t column) const {
    // A column past the end counts as NULL, so OptionalInt returns nothing where Int throws.
    return column >= values_.size() || std::holds_alternative<std::monostate>(values_[column]);
}

std::int64_t Row::Int(std::size_t column) const {
    if (column >= values_.size()) throw Error("column " + std::to_string(column) + " is missing");
    if (const auto* value = std::get_if<std::int64_t>(&values_[column])) return *value;
    throw Error("column " + std::to_string(column) + " is not an integer");
}

// The reference points into this row and dies with it. NULL throws too.
const std::string& Row::Text(std::size_t column) const {
    if (column >= values_.size()) throw Error("column " + std::to_string(column) + " is missing");
    if (const auto* value = std::get_if<std::string>(&values_[column])) return *value;
    throw Error("column " + std::to_string(column) + " is not a text");
}

std::optional<std::int64_t> Row::OptionalInt(std::size_t column) const {
    // Only NULL or an absent column gives nothing; a text still throws in Int.
    if (IsNull(column)) return std::nullopt;
    return Int(column);
}

std::optional<Row> Session::QueryOne(std::string_view statement, std::initializer_list<Value> params) {
    // Fetches the whole result before dropping all but the first row.
    auto rows = Query(statement, params);
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
}

std::unique_ptr<Database> OpenDatabase(std::string_view url, std::size_t poolSize) {
    constexpr std::string_view kSqlite = "sqlite:";
    if (url.starts_with(kSqlite)) {
        // "sqlite:data/a.db" gives "data/a.db".
        const std::string path(url.substr(kSqlite.size()));
        if (path.empty()) throw Error("the storage URL \"sqlite:\" names no file");
        return OpenSqlite(path, poolSize);
    }
    if (url.starts_with("postgresql://") || url.starts_with("postgres://")) {
        return OpenPostgres(std::string(url), poolSize);
    }
    // The URL may hold a password, so it is not repeated here.
    throw Error("unknown storage URL: use sqlite:PATH or postgresql://...");
}

}  // namespace velmora::server::sql
