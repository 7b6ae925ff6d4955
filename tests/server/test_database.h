// A fresh earnings database for one test, on either engine: a SQLite file in a temporary folder,
// or a schema of its own in the PostgreSQL that VELMORA_TEST_PG_URL names (scripts/with-postgres).
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "server/sql.h"
#include "support/temp_dir.h"

namespace velmora::server::test {

enum class Engine { Sqlite, Postgres };

// "sqlite" or "postgresql", for the names of parameterised tests and their printed parameter.
std::string EngineTestName(const ::testing::TestParamInfo<Engine>& info);
void PrintTo(Engine engine, std::ostream* out);

class TestDatabase {
  public:
    explicit TestDatabase(Engine engine);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    // Empty when the engine cannot be used here; SkipReason() then says why.
    const std::string& Url() const { return url_; }
    const std::string& SkipReason() const { return skipReason_; }
    // A temporary folder for the test's files and logs.
    const std::filesystem::path& Folder() const { return folder_.path(); }
    std::unique_ptr<sql::Database> Open(std::size_t poolSize = 4) const;

  private:
    velmora::test::TempDir folder_;
    std::string url_;
    std::string adminUrl_;
    std::string schema_;
    std::string skipReason_;
};

// A test run once per engine, skipped with a message where PostgreSQL is not offered.
class EngineTest : public ::testing::TestWithParam<Engine> {
  protected:
    void SetUp() override {
        database_.emplace(GetParam());
        if (database_->Url().empty()) GTEST_SKIP() << database_->SkipReason();
    }
    TestDatabase& Database() { return *database_; }

  private:
    std::optional<TestDatabase> database_;
};

#define VELMORA_INSTANTIATE_FOR_ENGINES(suite)                                             \
    INSTANTIATE_TEST_SUITE_P(Engines, suite,                                               \
                             ::testing::Values(::velmora::server::test::Engine::Sqlite,    \
                                               ::velmora::server::test::Engine::Postgres), \
                             ::velmora::server::test::EngineTestName)

}  // namespace velmora::server::test
