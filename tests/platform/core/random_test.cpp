// The game's random source: the same seed gives the same numbers on every standard library.
#include "platform/core/random.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <vector>

namespace velmora {
namespace {

// The numbers a seed plays, written down once: a phone build on another standard library has to
// draw exactly these, or the same seed plays a different game.
TEST(RandomTest, ASeedDrawsThePinnedSequence) {
    Random random(20261225);
    std::vector<int> integers;
    for (int i = 0; i < 8; ++i) integers.push_back(random.Range(0, 100));
    EXPECT_EQ(integers, (std::vector<int>{63, 57, 27, 95, 89, 23, 47, 93}));
    std::vector<float> floats;
    for (int i = 0; i < 4; ++i) floats.push_back(random.Range(-2.0f, 6.0f));
    EXPECT_EQ(floats, (std::vector<float>{3.82732391f, 2.6234436f, 2.64075232f, 2.74834585f}));
    EXPECT_EQ(random.Range(INT_MIN, INT_MAX), -885342270);

    // The generator underneath is the standard's 64-bit Mersenne Twister, whose 10,000th output
    // from the default seed the standard itself fixes.
    Random standard(5489);
    for (int i = 0; i < 9999; ++i) standard.Bits();
    EXPECT_EQ(standard.Bits(), 9981545732273789042ull);
}

TEST(RandomTest, IntegersStayInTheirRangeAndReachEveryValue) {
    struct Case {
        int min, max;
    };
    for (const Case c : {Case{0, 1}, Case{0, 3}, Case{-5, 5}, Case{7, 20}, Case{INT_MAX - 2, INT_MAX}}) {
        Random random(3);
        std::set<int> seen;
        for (int i = 0; i < 2000; ++i) {
            const int draw = random.Range(c.min, c.max);
            ASSERT_GE(draw, c.min);
            ASSERT_LT(draw, c.max);
            seen.insert(draw);
        }
        EXPECT_EQ(static_cast<int>(seen.size()), c.max - c.min) << c.min << ".." << c.max;
    }
    Random random(3);
    EXPECT_EQ(random.Range(4, 4), 4);
    EXPECT_EQ(random.Range(9, 2), 9);
    for (int i = 0; i < 2000; ++i) {
        const int draw = random.Range(INT_MIN, INT_MAX);
        ASSERT_LT(draw, INT_MAX);
    }
}

TEST(RandomTest, FloatsStayInTheirRangeAndSpreadOverIt) {
    Random random(11);
    int low = 0, high = 0;
    for (int i = 0; i < 4000; ++i) {
        const float draw = random.Range(-1.5f, 2.5f);
        ASSERT_GE(draw, -1.5f);
        ASSERT_LE(draw, 2.5f);
        (draw < 0.5f ? low : high)++;
        const float unit = random.Value();
        ASSERT_GE(unit, 0.0f);
        ASSERT_LE(unit, 1.0f);
    }
    EXPECT_NEAR(low, 2000, 200);
    EXPECT_NEAR(high, 2000, 200);
    EXPECT_EQ(random.Range(3.0f, 3.0f), 3.0f);
}

TEST(RandomTest, ReseedingReplaysTheRun) {
    Random random(8);
    const int first = random.Range(0, 1000000);
    const float second = random.Value();
    random.Seed(8);
    EXPECT_EQ(random.Range(0, 1000000), first);
    EXPECT_EQ(random.Value(), second);
}

}  // namespace
}  // namespace velmora
