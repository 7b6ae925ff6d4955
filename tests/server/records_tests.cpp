// Request bodies and path ids: a record comes out whole and in range, or is refused.
#include <gtest/gtest.h>

#include "server/records.h"

namespace velmora::server {
namespace {

// Runs JSON bodies and path texts through ParseUpdatingPerson, ParsePerson and ParseAccountId and
// checks both halves of what comes back: an optional value and an error text. Tables drive the
// update body and the path id, one test per row, while the registration body has tests written out
// by hand. Refused bodies in the table are also matched against a part of the reason, so a body
// turned down for the wrong cause fails too. The tests share no state and can run in any order.
struct BodyCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits or underscores.
    const char* name;
    std::string body;
    const char* refusal;  // a part of the reason, or nullptr when accepted
};

class ServerUpdatingPersonBody : public ::testing::TestWithParam<BodyCase> {};

// A null `refusal` picks the accepting branch, which also wants the error text empty. Otherwise
// the body must be refused and the error must contain the given fragment, whatever the wording
// around it.
TEST_P(ServerUpdatingPersonBody, IsAcceptedOnlyWhole) {
    const auto& c = GetParam();
    const auto parsed = ParseUpdatingPerson(c.body);
    if (!c.refusal) {
        ASSERT_TRUE(parsed) << parsed.error;
        EXPECT_TRUE(parsed.error.empty());
        return;
    }
    EXPECT_FALSE(parsed);
    EXPECT_NE(parsed.error.find(c.refusal), std::string::npos) << parsed.error;
}

// Refused rows mostly spoil one thing in a good body, so the reason is unambiguous. The limit is
// 2147483647: one more is "out of range", but twenty nines no longer fit 64 bits and count as no
// integer. -2147483649 breaks two rules, and the sign is the one to be reported. 1e3 is refused
// although its value is whole, since the notation decides. TooLarge pads with an extra member,
// which ExtraMember shows is allowed, so only its size of over 4096 bytes can be the cause.
INSTANTIATE_TEST_SUITE_P(
    Table, ServerUpdatingPersonBody,
    ::testing::Values(
        BodyCase{"GameRecord", R"({"id":17,"time_played":120,"total_cash":0.002})", nullptr},
        BodyCase{"IntegerCash", R"({"id":17,"time_played":120,"total_cash":0})", nullptr},
        BodyCase{"ExtraMember", R"({"id":17,"time_played":120,"total_cash":0.002,"x":[1]})", nullptr},
        BodyCase{"Largest", R"({"id":2147483647,"time_played":2147483647,"total_cash":1e30})", nullptr},
        BodyCase{"Empty", "", "malformed JSON"},
        BodyCase{"Truncated", R"({"id":17,"time_played":120)", "malformed JSON"},
        BodyCase{"Text", "id=17&time_played=120", "malformed JSON"},
        BodyCase{"Array", "[17,120,0.002]", "JSON object"}, BodyCase{"Null", "null", "JSON object"},
        BodyCase{"MissingId", R"({"time_played":120,"total_cash":0.002})", "missing \"id\""},
        BodyCase{"MissingCash", R"({"id":17,"time_played":120})", "missing \"total_cash\""},
        BodyCase{"IdAsText", R"({"id":"17","time_played":120,"total_cash":0.002})",
                 "\"id\" must be an integer"},
        BodyCase{"TimeAsFraction", R"({"id":17,"time_played":120.5,"total_cash":0.002})",
                 "must be an integer"},
        BodyCase{"TimeAsExponent", R"({"id":17,"time_played":1e3,"total_cash":0.002})", "must be an integer"},
        BodyCase{"TimeAsBoolean", R"({"id":17,"time_played":true,"total_cash":0.002})", "must be an integer"},
        BodyCase{"CashAsText", R"({"id":17,"time_played":120,"total_cash":"0.002"})", "must be a number"},
        BodyCase{"CashNull", R"({"id":17,"time_played":120,"total_cash":null})", "must be a number"},
        BodyCase{"NegativeTime", R"({"id":17,"time_played":-5,"total_cash":0.002})", "must not be negative"},
        BodyCase{"NegativeId", R"({"id":-17,"time_played":5,"total_cash":0.002})", "must not be negative"},
        BodyCase{"NegativeCash", R"({"id":17,"time_played":5,"total_cash":-0.5})", "must not be negative"},
        BodyCase{"TimeBeyond32Bits", R"({"id":17,"time_played":2147483648,"total_cash":0})", "out of range"},
        BodyCase{"TimeBeyond64Bits", R"({"id":17,"time_played":99999999999999999999,"total_cash":0})",
                 "must be an integer"},
        BodyCase{"NegativeBeyond32Bits", R"({"id":17,"time_played":-2147483649,"total_cash":0})",
                 "must not be negative"},
        BodyCase{"InfiniteCash", R"({"id":17,"time_played":5,"total_cash":1e999})", "malformed JSON"},
        BodyCase{"TooLarge",
                 R"({"id":17,"time_played":5,"total_cash":0,"pad":")" + std::string(4096, 'x') + "\"}",
                 "too large"},
        BodyCase{"InvalidUtf8", "{\"id\":17,\"time_played\":5,\"total_cash\":0,\"x\":\"\xff\"}",
                 "malformed JSON"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ServerPersonBody, ReadsTheGamesRegistration) {
    const auto parsed = ParsePerson(
        R"({"game_id":2,"email":"ann@example.com","time_played":10,"total_cash":0.001,"cash_out":0})");
    // Must stop the test here, since the lines below dereference the optional value.
    ASSERT_TRUE(parsed) << parsed.error;
    EXPECT_EQ(parsed.value->gameId, 2);
    EXPECT_EQ(parsed.value->email, "ann@example.com");
    EXPECT_EQ(parsed.value->timePlayed, 10);
    // Allows for the last few bits of rounding in a decimal fraction, which plain equality would
    // not.
    EXPECT_DOUBLE_EQ(parsed.value->totalCash, 0.001);
    EXPECT_EQ(parsed.value->cashOut, 0);
}

TEST(ServerPersonBody, RefusesAddressesTheGameWouldNotSend) {
    // In turn: empty, a leading blank, no dot in the host, SQL text and a comma.
    for (const char* email :
         {"", " ann@example.com", "ann@example", "x'); DROP TABLE accounts;--@a.com", "a,b@c.com"}) {
        // The address is pasted into the JSON unescaped, so one with a double quote or backslash
        // would break the body and be refused as malformed instead.
        const std::string body = R"({"game_id":2,"email":")" + std::string(email) +
                                 R"(","time_played":10,"total_cash":0.001,"cash_out":0})";
        const auto parsed = ParsePerson(body);
        EXPECT_FALSE(parsed) << email;
        EXPECT_NE(parsed.error.find("not a valid e-mail address"), std::string::npos) << parsed.error;
    }
    // From here on only the refusal is checked, not its reason. Each body has a single defect: an
    // address that is a number, a negative `game_id`, a negative `cash_out`, and a missing
    // `cash_out`.
    EXPECT_FALSE(ParsePerson(R"({"game_id":2,"email":5,"time_played":10,"total_cash":0.001,"cash_out":0})"));
    EXPECT_FALSE(
        ParsePerson(R"({"game_id":-2,"email":"a@b.com","time_played":10,"total_cash":0.001,"cash_out":0})"));
    EXPECT_FALSE(
        ParsePerson(R"({"game_id":2,"email":"a@b.com","time_played":10,"total_cash":0.001,"cash_out":-1})"));
    EXPECT_FALSE(ParsePerson(R"({"game_id":2,"email":"a@b.com","time_played":10,"total_cash":0.001})"));
}

struct IdCase {
    const char* text;
    // Empty when the text must be refused.
    std::optional<std::int32_t> id;
};

class ServerAccountIdPath : public ::testing::TestWithParam<IdCase> {};

TEST_P(ServerAccountIdPath, IsDecimalDigitsIn31Bits) {
    const auto parsed = ParseAccountId(GetParam().text);
    // Compares two optionals, so one line covers both outcomes: equal ids, or both empty.
    EXPECT_EQ(parsed.value, GetParam().id) << GetParam().text;
    // Error text and id exclude each other: a refusal must give a reason, and an accepted id must
    // leave none.
    EXPECT_EQ(parsed.error.empty(), GetParam().id.has_value());
}

// Leading zeros are fine, so "0017" gives 17, and 2147483647 is the last id that fits. "+1", " 12"
// and "12abc" are here because the usual C conversions would take them, wholly or up to the first
// letter; the whole text has to be digits.
INSTANTIATE_TEST_SUITE_P(Table, ServerAccountIdPath,
                         ::testing::Values(IdCase{"17", 17}, IdCase{"0", 0}, IdCase{"2147483647", 2147483647},
                                           IdCase{"0017", 17}, IdCase{"2147483648", std::nullopt},
                                           IdCase{"99999999999", std::nullopt}, IdCase{"-1", std::nullopt},
                                           IdCase{"+1", std::nullopt}, IdCase{"", std::nullopt},
                                           IdCase{"12abc", std::nullopt}, IdCase{" 12", std::nullopt},
                                           IdCase{"1/2", std::nullopt}, IdCase{"1 OR 1=1", std::nullopt}));

}  // namespace
}  // namespace velmora::server
