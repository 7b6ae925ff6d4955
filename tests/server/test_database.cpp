// Test databases: a temporary SQLite file, or a throwaway PostgreSQL schema.
#include "test_database.h"

#include <unistd.h>
#include <cstdlib>
#include <ostream>
#include <random>

namespace velmora::server::test {

std::string EngineTestName(const ::testing::TestParamInfo<Engine>& info) {
    return info.param == Engine::Sqlite ? "sqlite" : "postgresql";
}

void PrintTo(Engine engine, std::ostream* out) {
    *out << (engine == Engine::Sqlite ? "sqlite" : "postgresql");
}

TestDatabase::TestDatabase(Engine engine) {
    if (engine == Engine::Sqlite) {
        url_ = "sqlite:" + (folder_.path() / "earnings.sqlite").string();
        return;
    }
    const char* base = std::getenv("VELMORA_TEST_PG_URL");
    if (!base || !*base) {
        skipReason_ =
            "VELMORA_TEST_PG_URL is not set: run the tests under scripts/with-postgres for PostgreSQL";
        return;
    }
    adminUrl_ = base;
    // Tests run in parallel processes on one cluster: each gets a schema with a name of its own,
    // and the server finds it first on its search path.
    std::random_device random;
    schema_ = "velmora_test_" + std::to_string(getpid()) + "_" + std::to_string(random() % 1000000000u);
    auto admin = sql::OpenDatabase(adminUrl_, 1);
    admin->Transact(sql::Access::Write,
                    [&](sql::Session& session) { session.Execute("CREATE SCHEMA " + schema_); });
    url_ = adminUrl_ + (adminUrl_.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" +
           schema_;
}

TestDatabase::~TestDatabase() {
    if (schema_.empty()) return;
    try {
        auto admin = sql::OpenDatabase(adminUrl_, 1);
        admin->Transact(sql::Access::Write, [&](sql::Session& session) {
            session.Execute("DROP SCHEMA " + schema_ + " CASCADE");
        });
    } catch (const sql::Error& error) {
        ADD_FAILURE() << "could not drop the test schema " << schema_ << ": " << error.what();
    }
}

std::unique_ptr<sql::Database> TestDatabase::Open(std::size_t poolSize) const {
    return sql::OpenDatabase(url_, poolSize);
}

}  // namespace velmora::server::test
