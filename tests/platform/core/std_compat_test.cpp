// The hand-written floating-point text (for standard libraries without it) against the standard's.
#include "platform/core/std_compat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>

namespace velmora::compat {
namespace {

template <class T>
std::string Standard(T value) {
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    EXPECT_EQ(error, std::errc());
    return std::string(buffer, end);
}

template <class T>
std::string Fallback(T value) {
    char buffer[64];
    auto [end, error] = FallbackToChars(buffer, buffer + sizeof buffer, value);
    EXPECT_EQ(error, std::errc());
    return std::string(buffer, end);
}

TEST(StdCompatTest, ShortestTextMatchesTheStandardLibrary) {
    const double doubles[] = {0.0,
                              -0.0,
                              500,
                              0.5,
                              1.0 / 3,
                              1e21,
                              1e22,
                              123456789012345678.0,
                              1e-5,
                              0.001,
                              2.5e-7,
                              -17.25,
                              1e300,
                              5e-324,
                              0.1 + 0.2,
                              100,
                              1e15,
                              1234.5,
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity()};
    for (double d : doubles) EXPECT_EQ(Fallback(d), Standard(d)) << d;
    const float floats[] = {0.0f,  0.1f,   0.6f,   1.5f,        1e10f, 3.4e38f,
                            1e-7f, 0.001f, -2.75f, 16777216.0f, 100.0f};
    for (float f : floats) EXPECT_EQ(Fallback(f), Standard(f)) << f;
    EXPECT_EQ(Fallback(std::numeric_limits<double>::quiet_NaN()), "nan");

    // Random bit patterns cover what a table cannot: every digit count and exponent.
    std::mt19937_64 random(7);
    for (int i = 0; i < 20000; ++i) {
        const uint64_t bits = random();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        if (std::isnan(d)) continue;
        ASSERT_EQ(Fallback(d), Standard(d)) << bits;
        const auto small = static_cast<uint32_t>(bits);
        float f;
        std::memcpy(&f, &small, sizeof f);
        if (std::isnan(f)) continue;
        ASSERT_EQ(Fallback(f), Standard(f)) << small;
    }
}

TEST(StdCompatTest, ShortestTextReportsAShortBuffer) {
    char buffer[3];
    auto [end, error] = FallbackToChars(buffer, buffer + sizeof buffer, 12345.0);
    EXPECT_EQ(error, std::errc::value_too_large);
    EXPECT_EQ(end, buffer + sizeof buffer);
}

TEST(StdCompatTest, ReadingMatchesTheStandardLibrary) {
    const std::string_view texts[] = {"0",     "-0",     "1.5",    "500",          ".5",   "-.25",     "1e3",
                                      "1e",    "1.5e+",  "2.5x",   "inf",          "-INF", "infinity", "nan",
                                      "0x1p3", "-0x10",  " 1",     "+1",           "",     "-",        "abc",
                                      "1e400", "1e-400", "12.5.3", "3.4028236e38", "1e-46"};
    for (std::string_view text : texts) {
        for (int kind = 0; kind < 2; ++kind) {
            const char* first = text.data();
            const char* last = first + text.size();
            if (kind == 0) {
                double mine = -7, theirs = -7;
                const auto a = FallbackFromChars(first, last, mine);
                const auto b = std::from_chars(first, last, theirs);
                EXPECT_EQ(a.ec, b.ec) << text;
                EXPECT_EQ(a.ptr - first, b.ptr - first) << text;
                if (!std::isnan(theirs)) {
                    EXPECT_EQ(mine, theirs) << text;
                }
            } else {
                float mine = -7, theirs = -7;
                const auto a = FallbackFromChars(first, last, mine);
                const auto b = std::from_chars(first, last, theirs);
                EXPECT_EQ(a.ec, b.ec) << text;
                EXPECT_EQ(a.ptr - first, b.ptr - first) << text;
                if (!std::isnan(theirs)) {
                    EXPECT_EQ(mine, theirs) << text;
                }
            }
        }
    }
}

}  // namespace
}  // namespace velmora::compat
