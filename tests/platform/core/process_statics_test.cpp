// The registry of process-wide resets, and the engine that process-wide objects reach.
#include "platform/core/process_statics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace velmora {
namespace {

// Checks state that outlives any single object: the registered resets, the engine returned by
// Engine::Current, and the assertion guarding EndBuild. These two globals let the reset report
// that it ran, and how often.
int g_counter = 0;
int g_calls = 0;

TEST(ProcessStaticsTest, ResetAllCallsEveryRegisteredReset) {
    ProcessStatics::Register("test counter", [] {
        g_counter = 0;
        ++g_calls;
    });
    g_counter = 7;
    ProcessStatics::ResetAll();
    EXPECT_EQ(g_counter, 0);
    EXPECT_EQ(g_calls, 1);
    const auto owners = ProcessStatics::Owners();
    EXPECT_NE(std::find(owners.begin(), owners.end(), "test counter"), owners.end());
}

TEST(EngineCurrentTest, IsTheNewestEngineAliveWhicheverEndsFirst) {
    auto older = std::make_unique<Engine>();
    EXPECT_EQ(Engine::Current(), older.get());
    auto middle = std::make_unique<Engine>();
    auto newest = std::make_unique<Engine>();
    EXPECT_EQ(Engine::Current(), newest.get());
    // Ending an engine that is not the newest changes nothing. Once the newest goes too, Current
    // must skip the dead middle one and fall back to the oldest.
    middle.reset();
    EXPECT_EQ(Engine::Current(), newest.get());
    newest.reset();
    EXPECT_EQ(Engine::Current(), older.get());
    older.reset();
    EXPECT_EQ(Engine::Current(), nullptr);
}

#ifndef NDEBUG
TEST(AssertionDeathTest, ABrokenInvariantStopsADebugBuildAndSaysWhere) {
    // This style runs the test binary afresh for the dying child instead of only forking, which is
    // more reliable when threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Engine engine;
    EXPECT_DEATH(
        engine.EndBuild(),
        "Assertion failed at .*engine.cpp:[0-9]+: buildDepth_ > 0 \\(EndBuild without its BeginBuild\\)");
}
#endif

}  // namespace
}  // namespace velmora
