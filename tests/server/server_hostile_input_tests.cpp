// Input meant to break the server: SQL text in the address path, a 1 MiB body, malformed JSON,
// wrong types, ids that do not exist, negative and absurd figures, wrong methods and paths. Each
// gets its 4xx, and the database is exactly as it was.
#include <gtest/gtest.h>

#include "server_test_support.h"

namespace velmora::server::test {
namespace {

// Rows are built before an account exists, so the id is left open in path and body and the test
// fills it in just before sending. The name only labels a failure, and an empty body is passed on
// as it is.
struct HostileCase {
    const char* name;
    const char* method;
    std::string path;  // "{id}" stands for the id of the test's account
    std::string body;
    int status;
};

// Takes the text by value, so the table's row keeps its placeholder and serves again when the test
// runs for another engine and another id.
std::string WithId(std::string text, std::int32_t id) {
    // Searches from the start after each replacement. It ends because the digits put in can never
    // form a new "{id}". With id 7, "/public/api/display/-{id}" becomes "/public/api/display/-7",
    // and a text without the placeholder comes back unchanged.
    for (std::size_t at; (at = text.find("{id}")) != std::string::npos;)
        text.replace(at, 4, std::to_string(id));
    // 4 is the length of "{id}".
    return text;
}

// 1 << 20 is 1,048,576 bytes. It must stay above kCases: objects at namespace scope in one file
// are initialized in the order of their definitions, and three rows copy this string while the
// table is built.
const std::string kMiB(1 << 20, 'x');

// Many rows depart from a well-formed request in one point, so that the status can be traced to
// it. The table separates ids that are well formed but belong to no account, such as 0 with its
// 401, from ids that cannot be read as one, such as -7 with its 400. All rows run in order against
// the same account, so a row that the server accepts would also upset the comparison after the
// loop.
const HostileCase kCases[] = {
    {"SqlInAddressPath", "GET", "/public/api/display_email/x'%20OR%20'1'='1", "", 400},
    {"SqlUnionInAddressPath", "GET",
     "/public/api/display_email/a@b.com'%20UNION%20SELECT%20*%20FROM%20accounts--", "", 400},
    {"SqlInIdPath", "GET", "/public/api/display/1%20OR%201=1", "", 400},
    {"SqlInRegistration", "POST", "/public/api/store?",
     R"({"game_id":2,"email":"x@y.com'); DROP TABLE accounts;--","time_played":10,"total_cash":0.001,"cash_out":0})",
     400},
    {"MiBUpload", "POST", "/public/api/update?", kMiB, 413},
    {"MiBRegistration", "POST", "/public/api/store?", "{\"email\":\"" + kMiB + "\"}", 413},
    {"MiBCashOut", "POST", "/public/api/update_cashOut/{id}", kMiB, 413},
    {"LongPath", "GET", "/public/api/display_email/" + std::string(4000, 'a') + "@b.com", "", 414},
    {"EmptyBody", "POST", "/public/api/update?", "", 400},
    {"TruncatedJson", "POST", "/public/api/update?", R"({"id":{id},"time_played":5)", 400},
    {"NotJson", "POST", "/public/api/update?", "id={id}&time_played=5&total_cash=1", 400},
    {"JsonArray", "POST", "/public/api/update?", "[{id},5,0.1]", 400},
    {"DeepJson", "POST", "/public/api/store?", std::string(2000, '[') + std::string(2000, ']'), 400},
    {"IdAsText", "POST", "/public/api/update?", R"({"id":"{id}","time_played":5,"total_cash":0.1})", 400},
    {"TimeAsText", "POST", "/public/api/update?", R"({"id":{id},"time_played":"5","total_cash":0.1})", 400},
    {"TimeAsFraction", "POST", "/public/api/update?", R"({"id":{id},"time_played":5.5,"total_cash":0.1})",
     400},
    {"CashAsText", "POST", "/public/api/update?", R"({"id":{id},"time_played":5,"total_cash":"lots"})", 400},
    {"MissingTime", "POST", "/public/api/update?", R"({"id":{id},"total_cash":0.1})", 400},
    {"NegativeTime", "POST", "/public/api/update?", R"({"id":{id},"time_played":-500,"total_cash":0.1})",
     400},
    {"NegativeCash", "POST", "/public/api/update?", R"({"id":{id},"time_played":5,"total_cash":-1})", 400},
    {"NegativeId", "POST", "/public/api/update?", R"({"id":-{id},"time_played":5,"total_cash":0.1})", 400},
    {"TimeBeyond32Bits", "POST", "/public/api/update?",
     R"({"id":{id},"time_played":9999999999,"total_cash":0.1})", 400},
    {"TimeBeyond64Bits", "POST", "/public/api/update?", R"({"id":{id},"time_played":1e300,"total_cash":0.1})",
     400},
    {"InfiniteCash", "POST", "/public/api/update?", R"({"id":{id},"time_played":5,"total_cash":1e999})", 400},
    {"NegativeRegistrationTime", "POST", "/public/api/store?",
     R"({"game_id":2,"email":"neg@example.com","time_played":-10,"total_cash":0.001,"cash_out":0})", 400},
    {"UnknownUploadId", "POST", "/public/api/update?", R"({"id":0,"time_played":5,"total_cash":0.1})", 401},
    {"UnknownSignInId", "GET", "/public/api/display/0", "", 401},
    {"NegativeSignInId", "GET", "/public/api/display/-{id}", "", 400},
    {"HugeSignInId", "GET", "/public/api/display/99999999999999999999", "", 400},
    {"UnknownNoticeId", "GET", "/public/api/notification_msg/0", "", 401},
    {"UnknownAcknowledgementId", "GET", "/public/api/notify/0", "", 401},
    {"UnknownCashOutId", "POST", "/public/api/update_cashOut/0", R"({"id":0,"time_played":0,"total_cash":0})",
     401},
    {"CashOutForAnotherAccount", "POST", "/public/api/update_cashOut/{id}",
     R"({"id":1,"time_played":0,"total_cash":0})", 400},
    {"CashOutWithoutBody", "POST", "/public/api/update_cashOut/{id}", "", 400},
    {"SignInWithPost", "POST", "/public/api/display/{id}", "{}", 405},
    {"RegistrationWithGet", "GET", "/public/api/store?", "", 405},
    {"UploadWithPut", "PUT", "/public/api/update?", R"({"id":{id},"time_played":5,"total_cash":0.1})", 405},
    {"UploadWithDelete", "DELETE", "/public/api/update", "", 405},
    {"AcknowledgementWithHead", "HEAD", "/public/api/notify/{id}", "", 405},
    {"NoticeWithHead", "HEAD", "/public/api/notification_msg/{id}", "", 405},
    {"UnknownPath", "GET", "/public/api/accounts", "", 404},
    {"OutsideTheApi", "GET", "/etc/passwd", "", 404},
    {"DotDotPath", "GET", "/public/api/../api/display/{id}", "", 404},
    {"ExtraSegment", "GET", "/public/api/display/{id}/x", "", 400},
    {"MissingArgument", "GET", "/public/api/display", "", 404},
    {"ConfirmCodeAsNumber", "POST", "/public/api/confirm?", R"({"email":"ann@example.com","code":123456})",
     400},
    {"ConfirmShortCode", "POST", "/public/api/confirm?", R"({"email":"ann@example.com","code":"12345"})",
     400},
    {"ConfirmCodeWithLetters", "POST", "/public/api/confirm?",
     R"({"email":"ann@example.com","code":"12a456"})", 400},
    {"ConfirmWithoutAddress", "POST", "/public/api/confirm?", R"({"code":"123456"})", 400},
    {"ConfirmWithGet", "GET", "/public/api/confirm?", "", 405},
    {"HistoryWithPost", "POST", "/public/api/history/{id}", "{}", 405},
    {"SqlInHistoryId", "GET", "/public/api/history/1%20OR%201=1", "", 400},
    {"VerificationWithHead", "HEAD", "/public/api/display_email/ann@example.com", "", 405},
};

// Adds nothing to its base. The name of its own is what ties the two TEST_P bodies to the
// instantiation at the end.
class ServerHostileInput : public RunningServerTest {};

// Takes a snapshot of the only account, sends every row with that account's token, and compares a
// second snapshot with the first.
TEST_P(ServerHostileInput, GetsA4xxAndChangesNothing) {
    // Every request carries the account's token, so that each is refused for what it holds.
    const auto [id, token] = AccountRegisteredAgo("ann@example.com", 1000);
    // A valid upload comes first, so the snapshot holds play time that a wrongly accepted request
    // could alter. If it is refused, the comparison below would prove little, hence the ASSERT.
    ASSERT_EQ(Server().Post("/public/api/update?", UpdatingPersonBody(id, 120), token).status, 200);
    // Read after the upload, which itself changes the account. The size check also guards
    // before[0].
    const auto before = Accounts();
    ASSERT_EQ(before.size(), 1u);

    // The checks in the loop are EXPECTs, so a row with the wrong status is reported by name and
    // the remaining rows still run.
    for (const auto& c : kCases) {
        const auto reply = Server().Send(c.method, WithId(c.path, id), WithId(c.body, id), token);
        // The reply is cut to 200 characters to keep a long body out of the test log.
        EXPECT_EQ(reply.status, c.status) << c.name << ": " << reply.body.substr(0, 200);
    }

    const auto after = Accounts();
    // One account still means two things: no row removed it, and none of the registration rows
    // added another. It also guards after[0].
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].playSeconds, before[0].playSeconds);
    EXPECT_EQ(after[0].lastUploadAtMs, before[0].lastUploadAtMs);
    EXPECT_EQ(after[0].cashedSeconds, before[0].cashedSeconds);
    // Compared with fixed values instead of the snapshot: nothing before the loop asked for a
    // cash-out, and the address is the one registered at the top.
    EXPECT_FALSE(after[0].cashOutPending);
    EXPECT_EQ(after[0].email, "ann@example.com");
    // And the server still serves.
    EXPECT_EQ(Server().Get("/public/api/display/" + std::to_string(id), token).status, 200);
}

// A raw socket can send what no HTTP client would: the server answers 4xx or hangs up, and
// serves the next request.
TEST_P(ServerHostileInput, SurvivesMalformedHttp) {
    // The two numeric lengths fail in different ways: one is negative, the other exceeds 64 bits.
    // "zz" is not a hexadecimal chunk size. In the next entry the size is right, since hexadecimal
    // 2000 is 8192, the number of bytes that follow, so there the framing is sound and only the
    // content is no JSON.
    const std::string requests[] = {
        "GARBAGE\r\n\r\n",
        "GET\r\n\r\n",
        "GET /public/api/display/0 HTTP/9.9\r\n\r\n",
        "POST /public/api/update HTTP/1.1\r\nContent-Length: -5\r\n\r\n",
        "POST /public/api/update HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n",
        "POST /public/api/update HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
        "POST /public/api/update HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n2000\r\n" +
            std::string(8192, 'x') + "\r\n0\r\n\r\n",
        "GET /public/api/display/0 HTTP/1.1\r\nHost: x\r\n" + std::string(20000, 'h') + ": y\r\n\r\n",
    };
    for (const auto& request : requests) {
        const std::string answer = RawExchange(Server().Port(), request);
        // An empty answer means the server hung up, which is allowed. Anything it does send must
        // be a 4xx, so a 200 or a 5xx fails.
        if (!answer.empty()) {
            EXPECT_TRUE(answer.starts_with("HTTP/1.1 4"))
                << request.substr(0, 60) << " -> " << answer.substr(0, 80);
        }
        // No token is sent here, so 401 is the healthy answer. The ASSERT stops at the first
        // request the server does not recover from, and the message names it.
        ASSERT_EQ(Server().Get("/public/api/display/0").status, 401) << "after " << request.substr(0, 60);
    }
    // This test registers nobody, so an account found here could only come from one of the broken
    // requests.
    EXPECT_TRUE(Accounts().empty());
}

// TEST_P bodies run only for the parameters an instantiation supplies; without this line neither
// test would run.
VELMORA_INSTANTIATE_FOR_ENGINES(ServerHostileInput);

}  // namespace
}  // namespace velmora::server::test
