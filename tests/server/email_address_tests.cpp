// The address check accepts exactly what the game's pattern accepts, and nothing that could break
// a reply (commas, quotes, blanks).
#include <random>
#include <regex>

#include <gtest/gtest.h>

#include "server/email_address.h"

namespace velmora::server {
namespace {

// The game's pattern, as the game writes it.
const std::regex& GamePattern() {
    static const std::regex pattern(
        R"(^([a-zA-Z0-9_\-\.]+)@((\[[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}\.)|(([a-zA-Z0-9\-]+\.)+))([a-zA-Z]{2,4}|[0-9]{1,3})(\]?)$)");
    return pattern;
}

struct AddressCase {
    const char* address;
    bool valid;
};

class ServerEmailAddress : public ::testing::TestWithParam<AddressCase> {};

TEST_P(ServerEmailAddress, AcceptsWhatTheGamePatternAccepts) {
    const auto& c = GetParam();
    EXPECT_EQ(IsValidEmailAddress(c.address), c.valid) << c.address;
    EXPECT_EQ(std::regex_match(c.address, GamePattern()), c.valid)
        << "the table disagrees with the pattern: " << c.address;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ServerEmailAddress,
    ::testing::Values(
        AddressCase{"a@b.com", true}, AddressCase{"first.last-name_1@mail.example.co", true},
        AddressCase{"A.B@Example.INFO", true}, AddressCase{"x@y.ab", true}, AddressCase{"x@y.abcd", true},
        AddressCase{"x@y.abcde", false},                                    // ending of five letters
        AddressCase{"x@y.a", false},                                        // ending of one letter
        AddressCase{"x@y.123", true},                                       // ending of digits
        AddressCase{"x@y.1234", false}, AddressCase{"x@[10.0.0.1]", true},  // bracketed numeric host
        AddressCase{"x@[10.0.0.1", true},                                   // the closing bracket is optional
        AddressCase{"x@y.com]", true},  // ... and allowed after a named host too
        AddressCase{"x@[10.0.0.1]]", false}, AddressCase{"x@[1000.0.0.1]", false},
        AddressCase{"x@[10.0.1]", false}, AddressCase{"x@[10.0.0.com", true},
        AddressCase{"x@y..com", false},                             // empty label
        AddressCase{"x@.com", false}, AddressCase{"x@com", false},  // no dot
        AddressCase{"@y.com", false},                               // empty local part
        AddressCase{"x@@y.com", false}, AddressCase{"x@y@z.com", false},
        AddressCase{"x y@z.com", false},  // blank
        AddressCase{" x@y.com", false},   // the game trims before it checks; the server does not
        AddressCase{"x@y.com ", false}, AddressCase{"a,b@c.com", false},  // a comma would split the reply
        AddressCase{"a\"b@c.com", false},  // a quote would be stripped by the reader
        AddressCase{"x'--@y.com", false},  // SQL text
        AddressCase{"x@y.com'); DROP TABLE accounts;--", false}, AddressCase{"..--__@a-b.c-d.org", true},
        AddressCase{"j\xc3\xa9@y.com", false},  // non-ASCII
        AddressCase{"x@y.c\xc3\xb3m", false}, AddressCase{"", false}, AddressCase{"x@", false}));

TEST(ServerEmailAddressLimits, RefusesAddressesLongerThan254Bytes) {
    const std::string host = "@example.com";
    const std::string longest = std::string(kMaxEmailBytes - host.size(), 'a') + host;
    EXPECT_TRUE(IsValidEmailAddress(longest));
    EXPECT_FALSE(IsValidEmailAddress("a" + longest));
}

// Random addresses built from the pattern's own pieces, many valid and many nearly so, where the
// two would disagree if anywhere.
TEST(ServerEmailAddressLimits, AgreesWithThePatternOnRandomNearAddresses) {
    const std::vector<std::string> localPieces = {"a", "Z9", "_", "-", ".", "x.y", "@", " ", ",", "\"", "["};
    const std::vector<std::string> hostPieces = {"a.", "ab.", "x-y.", "com", "org", "info", "abcde", "1",
                                                 "12", "123", "1234", "[1.", "2.",  "33.",  "444.",  "]",
                                                 ".",  "..",  "@",    "-",   "Q",   ",",    " "};
    std::mt19937 random(20240917);
    const auto pieces = [&random](const std::vector<std::string>& from, int most) {
        std::string text;
        const int count = std::uniform_int_distribution<int>(1, most)(random);
        for (int n = 0; n < count; ++n)
            text += from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
        return text;
    };
    int valid = 0;
    for (int i = 0; i < 20000; ++i) {
        const std::string address = pieces(localPieces, 3) + (i % 10 ? "@" : "") + pieces(hostPieces, 4);
        const bool expected = std::regex_match(address, GamePattern());
        valid += expected;
        ASSERT_EQ(IsValidEmailAddress(address), expected) << address;
    }
    // The sample must hold valid addresses too, or it would prove little.
    EXPECT_GT(valid, 200);
}

TEST(ServerEmailAddressLimits, KeysFoldAsciiCaseOnly) {
    EXPECT_EQ(EmailKey("Ann.Lee@Example.COM"), "ann.lee@example.com");
    EXPECT_EQ(EmailKey("x_9-@[10.0.0.1]"), "x_9-@[10.0.0.1]");
}

}  // namespace
}  // namespace velmora::server
