// The JSON records of the earnings requests: exact text and floats that read back unchanged.
#include "earnings/person.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace velmora::Apis {
namespace {

// The number after `"total_cash":` read with the C library, independently of the JSON library.
float CashInText(const std::string& json) {
    const std::string key = "\"total_cash\":";
    std::size_t at = json.find(key);
    EXPECT_NE(at, std::string::npos) << json;
    // EXPECT_NE records the failure but does not leave the function, so this return keeps the
    // search result from being used as an offset. NaN equals nothing, so the caller's comparison
    // fails as well.
    if (at == std::string::npos) return std::nanf("");
    const char* start = json.c_str() + at + key.size();
    char* end = nullptr;
    errno = 0;
    float value = std::strtof(start, &end);
    // The number must run right up to the next field or the closing brace. Stray characters after
    // it would otherwise go unnoticed, since strtof simply stops at them.
    EXPECT_TRUE(*end == ',' || *end == '}') << json;
    return value;
}

TEST(PersonJsonTest, WritesCompactTextWithKeysInFieldOrder) {
    // The brackets around the record keep the commas inside its braces from being taken as macro
    // argument separators. A zero float is written as 0.0, while integer fields have no decimal
    // point.
    EXPECT_EQ((Person{2, "a@b.co", 0, 0.0f, 0}).ToJson(),
              R"({"game_id":2,"email":"a@b.co","time_played":0,"total_cash":0.0,"cash_out":0})");
    // The registration body.
    EXPECT_EQ(
        (Person{2, "player@example.org", 10, 0.001f, 0}).ToJson(),
        R"({"game_id":2,"email":"player@example.org","time_played":10,"total_cash":0.001,"cash_out":0})");
    // The ends of the int range must be written in full, and an empty address stays an empty
    // string.
    EXPECT_EQ(
        (Person{INT_MIN, "", INT_MAX, -2.5f, -1}).ToJson(),
        R"({"game_id":-2147483648,"email":"","time_played":2147483647,"total_cash":-2.5,"cash_out":-1})");
}

TEST(UpdatingPersonJsonTest, WritesCompactTextWithKeysInFieldOrder) {
    EXPECT_EQ((UpdatingPerson{7, 600, 0.01f}).ToJson(), R"({"id":7,"time_played":600,"total_cash":0.01})");
    // The cash-out request carries the account and zeros.
    EXPECT_EQ((UpdatingPerson{31, 0, 0.0f}).ToJson(), R"({"id":31,"time_played":0,"total_cash":0.0})");
}

TEST(RecordJsonTest, FloatsUseTheShortestTextOfTheSingleValue) {
    struct Case {
        float cash;
        const char* text;
    };
    // The value must be formatted as a float. Widened to double first, 0.001f would print as
    // 0.0010000000474974513. The list also covers exponent form, the largest float and the
    // smallest denormal.
    const std::vector<Case> cases = {
        {0.001f, "0.001"},
        {0.1f, "0.1"},
        {1e-7f, "1e-07"},
        {16777216.0f, "1.6777216e+07"},
        {9.99998379f, "9.999984"},
        {0x1.4c0c92p-12f, "0.0003166667"},
        {1.0f, "1.0"},
        {std::numeric_limits<float>::max(), "3.4028235e+38"},
        {std::numeric_limits<float>::denorm_min(), "1e-45"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string json = UpdatingPerson{1, 2, c.cash}.ToJson();
        EXPECT_EQ(json, std::string(R"({"id":1,"time_played":2,"total_cash":)") + c.text + "}");
        // The text is read back twice, by strtof and by the record's own reader, and both must
        // give exactly the same float with no tolerance.
        EXPECT_EQ(CashInText(json), c.cash);
        auto back = UpdatingPerson::FromJson(json);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->total_cash, c.cash);
    }
}

TEST(RecordJsonTest, EveryCashFigureOfAMinuteGridReadsBack) {
    // The cash of every whole minute of play up to 200 hours, as the uploads send it.
    for (int minutes = 0; minutes <= 200 * 60; ++minutes) {
        // The order of operations is part of the test, as float rounding depends on it. Minute 1
        // gives 60 * 0.001 / 60 = 0.001, and the last one, 12,000, gives about 12.0.
        float cash = static_cast<float>(minutes * 60) * 0.001f / 60.0f;
        std::string json = Person{2, "a@b.co", minutes * 60, cash, 0}.ToJson();
        // ASSERT stops at the first mismatch, so one fault does not print thousands of lines.
        ASSERT_EQ(CashInText(json), cash) << json;
    }
}

TEST(PersonJsonTest, EscapesTheAddressAndNeverFailsOnBadBytes) {
    EXPECT_EQ((Person{2, "a\"b\\c", 0, 0.0f, 0}).ToJson(),
              R"({"game_id":2,"email":"a\"b\\c","time_played":0,"total_cash":0.0,"cash_out":0})");
    // UTF-8 passes through; a stray byte becomes U+FFFD instead of aborting the request.
    EXPECT_EQ(
        (Person{2, "\xC3\xA9@b.co", 0, 0.0f, 0}).ToJson(),
        "{\"game_id\":2,\"email\":\"\xC3\xA9@b.co\",\"time_played\":0,\"total_cash\":0.0,\"cash_out\":0}");
    // The byte FF cannot occur in UTF-8. It is replaced by the three bytes EF BF BD, which encode
    // U+FFFD, and the rest of the address is kept.
    EXPECT_EQ((Person{2, "a\xFF@b.co", 0, 0.0f, 0}).ToJson(),
              "{\"game_id\":2,\"email\":\"a\xEF\xBF\xBD@b.co\",\"time_played\":0,\"total_cash\":0.0,\"cash_"
              "out\":0}");
}

TEST(PersonJsonTest, ReadsBackWhatItWrites) {
    // Quotes, an empty address, negative numbers and both int limits have to survive writing and
    // reading. The cash values are compared exactly through the record's equality.
    const std::vector<Person> people = {
        {2, "a@b.co", 10, 0.001f, 0},
        {-5, "x\"y", INT_MAX, 123.456f, 2},
        {0, "", INT_MIN, -0.5f, -1},
    };
    for (const auto& p : people) {
        SCOPED_TRACE(p.email);
        auto back = Person::FromJson(p.ToJson());
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, p);
    }
}

TEST(RecordJsonTest, ReadingRefusesWhatIsNotTheRecord) {
    // The object cases each break a single rule: a missing field, a wrong type, a fraction for an
    // integer, or a value one past the int range. 2147483648 is INT_MAX + 1 and must be refused,
    // not wrapped to a negative number.
    const std::vector<std::string> notPeople = {
        "",
        "[]",
        "{",
        R"({"game_id":2,"email":"a@b.co","time_played":0,"total_cash":0.0})",
        R"({"game_id":"2","email":"a@b.co","time_played":0,"total_cash":0.0,"cash_out":0})",
        R"({"game_id":2,"email":5,"time_played":0,"total_cash":0.0,"cash_out":0})",
        R"({"game_id":2.5,"email":"a@b.co","time_played":0,"total_cash":0.0,"cash_out":0})",
        R"({"game_id":2147483648,"email":"a@b.co","time_played":0,"total_cash":0.0,"cash_out":0})",
        R"({"game_id":2,"email":"a@b.co","time_played":-2147483649,"total_cash":0.0,"cash_out":0})",
        R"({"game_id":2,"email":"a@b.co","time_played":0,"total_cash":"0.0","cash_out":0})",
    };
    for (const auto& text : notPeople) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Person::FromJson(text).has_value());
    }
    EXPECT_FALSE(UpdatingPerson::FromJson(R"({"id":1,"time_played":2})").has_value());
    // A null id counts as a wrong type. The whole-number cash beside it is acceptable, as the next
    // case shows, so the id alone causes the refusal.
    EXPECT_FALSE(UpdatingPerson::FromJson(R"({"id":null,"time_played":2,"total_cash":1})").has_value());
    // Whole-number cash written by another writer is still a number.
    auto integral = UpdatingPerson::FromJson(R"({"id":1,"time_played":2,"total_cash":3})");
    ASSERT_TRUE(integral.has_value());
    EXPECT_EQ(integral->total_cash, 3.0f);
}

}  // namespace
}  // namespace velmora::Apis
