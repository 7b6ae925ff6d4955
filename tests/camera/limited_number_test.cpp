// LimitedFloat and LimitedInt: construction without clamping, the clamping setters and operators.
#include "camera/limited_number.h"

#include <gtest/gtest.h>

#include <limits>

namespace velmora {
namespace {

// Checks two clamped number types, one float and one int, that carry a current value together with
// its limits. The cases build a value, push it through a setter or through + and -, and read the
// result from the fields or the accessors. Clamping belongs to the setters and operators and not
// to construction, so a start value can lie outside its limits until the first such step.
TEST(LimitedNumberTest, AStartValueAloneGetsTheWidestFiniteLimits) {
    const LimitedFloat f(3.5f);
    EXPECT_EQ(f.min, std::numeric_limits<float>::lowest());
    EXPECT_EQ(f.max, std::numeric_limits<float>::max());
    EXPECT_FLOAT_EQ(f.Current(), 3.5f);
    const LimitedInt i(-7);
    // Written as a difference because 2147483648 does not fit an int, so the minimum has no plain
    // int literal.
    EXPECT_EQ(i.Min(), -2147483647 - 1);
    EXPECT_EQ(i.Max(), 2147483647);
    EXPECT_EQ(i.Current(), -7);
}

TEST(LimitedNumberTest, ConstructorsStoreTheStartValueUnclampedAndCopy) {
    const LimitedFloat outside(20, 1, 10);
    EXPECT_FLOAT_EQ(outside.current, 20);
    const LimitedFloat copy(outside);
    EXPECT_FLOAT_EQ(copy.current, 20);
    EXPECT_FLOAT_EQ(copy.min, 1);
    EXPECT_FLOAT_EQ(copy.max, 10);
}

TEST(LimitedNumberTest, SettersClampCurrentAndKeepMaxFromFallingBelowMin) {
    struct Case {
        float value, current;
    } currents[] = {{0.5f, 1}, {1, 1}, {4, 4}, {10, 10}, {10.5f, 10}, {-1e30f, 1}};
    for (const Case& c : currents) {
        LimitedFloat f(3, 1, 10);
        f.SetCurrent(c.value);
        EXPECT_FLOAT_EQ(f.Current(), c.current) << c.value;
    }
    LimitedFloat f(3, 1, 10);
    f.SetMax(0.5f);
    EXPECT_FLOAT_EQ(f.Max(), 1);  // never below min
    f.SetMax(8);
    EXPECT_FLOAT_EQ(f.Max(), 8);
    // The limits are now crossed, min 9 and max 8, so which limit is tested first decides where
    // the next SetCurrent ends.
    f.SetMin(9);  // no clamping of min against max
    EXPECT_FLOAT_EQ(f.Min(), 9);
    EXPECT_FLOAT_EQ(f.Max(), 8);
    f.SetCurrent(5);
    EXPECT_FLOAT_EQ(f.Current(), 9);  // below min gives min first
}

TEST(LimitedNumberTest, PlusAndMinusGiveAClampedCopyAndLeaveTheOperand) {
    const LimitedFloat f(3, 1, 10);
    const LimitedFloat up = f + 20;
    const LimitedFloat down = f - 0.5f;
    const LimitedFloat under = f - 5;
    EXPECT_FLOAT_EQ(up.current, 10);
    EXPECT_FLOAT_EQ(down.current, 2.5f);
    EXPECT_FLOAT_EQ(under.current, 1);
    EXPECT_FLOAT_EQ(f.current, 3);
    // A start value outside the limits is clamped by the first step.
    EXPECT_FLOAT_EQ((LimitedFloat(20, 1, 10) + 0).current, 10);
}

TEST(LimitedNumberTest, IntegerStepsPastTheTypesRangeStopAtItsEnds) {
    // Forming 2147483647 + 1 in int would overflow, which is undefined behaviour in C++, so the
    // operator has to stop at the end without computing that sum.
    const LimitedInt top(2147483647);
    EXPECT_EQ((top + 1).current, 2147483647);
    const LimitedInt bottom(-2147483647 - 1);
    EXPECT_EQ((bottom - 1).current, -2147483647 - 1);
    // A negative step takes operator + to the lower end, so both operators need a guard at both
    // ends.
    EXPECT_EQ((bottom + (-5)).current, -2147483647 - 1);
    EXPECT_EQ((LimitedInt(5, 0, 8) + 2).current, 7);
    EXPECT_EQ((LimitedInt(5, 0, 8) + 9).current, 8);
    EXPECT_EQ((LimitedInt(5, 0, 8) - 9).current, 0);
}

}  // namespace
}  // namespace velmora
