// Every reply, read the way the game reads it, gives the game the values the server meant.
#include <gtest/gtest.h>

#include "client_reader.h"
#include "server/replies.h"

namespace velmora::server {
namespace {

using namespace test;

// Each reply is checked twice: as the exact bytes sent, so a change of format shows up, and then
// through the client's reader, so a well-formed reply the game would misread fails too.
TEST(ServerReplies, RegistrationGivesTheNewIdOrAlreadyRegistered) {
    EXPECT_EQ(RegistrationReply(true, 1872279460), "[\"Successfully\",1872279460]");
    const auto created = ReadRegistration(RegistrationReply(true, 1872279460));
    // ASSERT, not EXPECT: a reply that cannot be read leaves this empty, and the lines below
    // dereference it.
    ASSERT_TRUE(created);
    EXPECT_FALSE(created->alreadyRegistered);
    EXPECT_TRUE(created->successMessage);
    EXPECT_EQ(created->id, 1872279460);

    // The id handed in with a refusal, 55 here, must not leak to the caller: 0 goes out in its
    // place, and the reader turns that into no id.
    EXPECT_EQ(RegistrationReply(false, 55), "[\"UnSuccessfully\",0]");
    const auto taken = ReadRegistration(RegistrationReply(false, 55));
    ASSERT_TRUE(taken);
    EXPECT_TRUE(taken->alreadyRegistered);
    EXPECT_FALSE(taken->id);
}

TEST(ServerReplies, SignInGivesSecondsCashAndCashOutState) {
    // Cash is derived from the seconds at 60,000 s to the dollar, so 600,000 s is sent as
    // 10.000000.
    const std::string reply = SignInReply(42, "ann@example.com", 600'000, kCashOutPending);
    EXPECT_EQ(reply, "[42,\"ann@example.com\",600000,10.000000,2]");
    const auto reading = ReadSignIn(reply);
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->email, "ann@example.com");
    EXPECT_EQ(reading->playSeconds, 600'000);
    ASSERT_TRUE(reading->cash);
    EXPECT_FLOAT_EQ(*reading->cash, 10.0f);
    EXPECT_EQ(reading->cashOutState, kCashOutPending);
}

TEST(ServerReplies, SignInOfTheLargestPlayTimeStillReadsAsIntegers) {
    // The largest 32-bit signed value, as id and as seconds, must not overflow or turn into a
    // fraction. The brackets inside the address must survive the reading as well.
    const auto reading = ReadSignIn(SignInReply(2'147'483'647, "a@[10.0.0.1]", 2'147'483'647, kCashOutNone));
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->email, "a@[10.0.0.1]");
    EXPECT_EQ(reading->playSeconds, 2'147'483'647);
    ASSERT_TRUE(reading->cash);
    EXPECT_EQ(reading->cashOutState, 0);
}

TEST(ServerReplies, VerificationGivesIdAddressSecondsCashAndState) {
    // 59 / 60,000 is 0.00098333..., sent with six decimals as 0.000983. The address keeps its
    // capitals.
    const std::string reply = VerificationReply(42, 2, "Ann@Example.com", 59, kCashOutNone);
    EXPECT_EQ(reply, "[42,2,\"Ann@Example.com\",59,0.000983,0]");
    const auto reading = ReadVerification(reply);
    ASSERT_TRUE(reading);
    EXPECT_FALSE(reading->unknownAddress);
    EXPECT_EQ(reading->id, 42);
    EXPECT_EQ(reading->email, "Ann@Example.com");
    EXPECT_EQ(reading->playSeconds, 59);
    ASSERT_TRUE(reading->cash);
    // The tolerance is tight enough to tell the sent 0.000983 from the unrounded 0.00098333, which
    // is about 3.3e-7 away.
    EXPECT_NEAR(*reading->cash, 0.000983f, 1e-9f);
    EXPECT_EQ(reading->cashOutState, 0);
}

TEST(ServerReplies, UnknownAddressIsTheWordTheGameLooksFor) {
    const auto reading = ReadVerification(UnknownEmailReply());
    ASSERT_TRUE(reading);
    EXPECT_TRUE(reading->unknownAddress);
}

struct NoticeCase {
    const char* name;
    // Empty when no notice is waiting: the reply then carries the flag 0 and an empty string.
    std::optional<std::string> text;
    const char* reply;
    bool shown;
    const char* seen;  // what the game's notification says
};

class ServerNoticeReply : public ::testing::TestWithParam<NoticeCase> {};

// What is sent and what is seen are compared separately, because the reader may lose characters
// that the server sent correctly.
TEST_P(ServerNoticeReply, IsSentFaithfullyAndReadAsTheGameReadsIt) {
    const auto& c = GetParam();
    const std::string reply = NoticeReply(7, c.text);
    EXPECT_EQ(reply, c.reply);
    const auto reading = ReadNotice(reply);
    EXPECT_EQ(reading.shown, c.shown);
    EXPECT_EQ(reading.text, c.seen);
}

// The case names become part of the test names, so each must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, ServerNoticeReply,
    ::testing::Values(NoticeCase{"NoNotice", std::nullopt, "[7,0,\"\"]", false, ""},
                      NoticeCase{"Plain", "Your payment is on its way",
                                 "[7,1,\"Your payment is on its way\"]", true, "Your payment is on its way"},
                      // The reader cuts at commas: only the text before the first one reaches the player.
                      NoticeCase{"Comma", "Hello, player", "[7,1,\"Hello, player\"]", true, "Hello"},
                      // Quotes are escaped as JSON; the reader strips the quote and leaves the backslash.
                      NoticeCase{"Quote", "say \"hi\"", "[7,1,\"say \\\"hi\\\"\"]", true, "say \\hi\\"},
                      // A "]" in the text is stripped by the reader along with the closing one.
                      NoticeCase{"Bracket", "[1] done", "[7,1,\"[1] done\"]", true, "[1 done"},
                      NoticeCase{"Utf8", "\xc3\xa9t\xc3\xa9", "[7,1,\"\xc3\xa9t\xc3\xa9\"]", true,
                                 "\xc3\xa9t\xc3\xa9"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ServerReplies, YesAndNoAreTheBareDigits) {
    EXPECT_EQ(YesNoReply(true), "1");
    EXPECT_EQ(YesNoReply(false), "0");
}

// The byte 0xFF never occurs in UTF-8. It becomes U+FFFD, the bytes EF BF BD, while the valid "a"
// before it stays.
TEST(ServerReplies, TextThatIsNotUtf8IsReplacedNotPassedOn) {
    EXPECT_EQ(JsonString("a\xff"), "\"a\xef\xbf\xbd\"");
}

}  // namespace
}  // namespace velmora::server
