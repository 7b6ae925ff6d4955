// Bad data and missing references: logged with the line of our code that met them, then the
// operation returns.
#include "platform/core/data_fault.h"

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"

namespace velmora {
namespace {

int StepsDone = 0;
int FailLine = 0;

void TwoSteps(bool badData) {
    ++StepsDone;
    FailLine = __LINE__ + 1;
    VELMORA_FAIL_IF(badData, "the table has no row");
    ++StepsDone;
}

int Doubled(int value) {
    VELMORA_FAIL_IF_V(value < 0, "a negative count", -1);
    return value * 2;
}

TEST(DataFaultTest, AFailedCheckLogsItsFileAndLineAndReturns) {
    Debug::SetConsoleEnabled(false);
    Debug::LogCapture log;
    StepsDone = 0;
    TwoSteps(false);
    EXPECT_EQ(StepsDone, 2);
    EXPECT_TRUE(log.Lines().empty());
    TwoSteps(true);
    EXPECT_EQ(StepsDone, 3);  // stopped at the check
    EXPECT_EQ(log.Count("tests/platform/core/data_fault_test.cpp:" + std::to_string(FailLine) +
                        ": the table has no row"),
              1)
        << (log.Lines().empty() ? "" : log.Lines().back());
    EXPECT_EQ(Doubled(4), 8);
    EXPECT_EQ(Doubled(-3), -1);
    EXPECT_TRUE(log.Contains(": a negative count"));
    Debug::SetConsoleEnabled(true);
}

TEST(DataFaultTest, ChildrenAreFoundByNameAndAMissingOneIsLoggedAtTheCaller) {
    Debug::SetConsoleEnabled(false);
    Engine engine;
    GameObject* panel = engine.CreateObject("ExitPanel");
    GameObject* yes = engine.CreateObject("ExitYes", panel);
    yes->AddComponent<Button>();
    engine.CreateObject("Notice", engine.CreateObject("Saving", panel))->AddComponent<Text>();

    Debug::LogCapture log;
    EXPECT_EQ(ChildObject(*panel, "ExitYes"), yes);
    EXPECT_NE(ChildComponent<Text>(*panel, "Saving/Notice"), nullptr);
    EXPECT_EQ(ChildComponent<Button>(*panel, "ExitYes"), yes->GetComponent<Button>());
    EXPECT_TRUE(log.Lines().empty());

    EXPECT_EQ(ChildObject(*panel, "ExitNo"), nullptr);
    const int line = __LINE__ - 1;
    EXPECT_EQ(log.Count("tests/platform/core/data_fault_test.cpp:" + std::to_string(line) +
                        ": ExitPanel has no child ExitNo"),
              1);
    EXPECT_EQ(ChildComponent<Text>(*panel, "ExitYes"), nullptr);  // there, but not a text
    EXPECT_TRUE(log.Contains("ExitPanel/ExitYes has no velmora::Text"));
    Debug::SetConsoleEnabled(true);
}

}  // namespace
}  // namespace velmora
