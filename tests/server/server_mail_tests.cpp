// Mail through a real SMTP relay (Debian's aiosmtpd on 127.0.0.1): the code of a registration and
// of a look-up arrives there and binds the device; a relay that is gone or never answers holds up
// no request.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "client_reader.h"
#include "server_test_support.h"

namespace velmora::server::test {
namespace {

// The code of the newest mail to `to`, waited for a few seconds: the sink writes the mail after
// it has answered the server.
std::string CodeArriving(const std::filesystem::path& maildir, const std::string& to,
                         const std::string& other = {}) {
    for (int i = 0; i < 250; ++i) {
        const std::string code = velmora::test::LatestCodeUnder(maildir, to);
        if (!code.empty() && code != other) return code;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return {};
}

TEST(ServerMail, CodesGoThroughAnSmtpRelayAndBindTheDeviceThatTypesThem) {
    velmora::test::SmtpSink sink;
    ASSERT_TRUE(sink.Started()) << sink.Failure();
    TestDatabase database(Engine::Sqlite);
    ServerProcess server(database.Url(), database.Folder() / "server.log",
                         {"--smtp", sink.Url(), "--mail-from", "codes@velmora.example"});

    const auto created = server.Post("/public/api/store?", PersonBody("ann@example.com"));
    ASSERT_EQ(created.status, 200) << created.body;
    const std::string first = CodeArriving(sink.MailFolder(), "ann@example.com");
    ASSERT_EQ(first.size(), 6u) << server.Log();
    const auto mails = velmora::test::MailsUnder(sink.MailFolder());
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_NE(mails[0].find("From: <codes@velmora.example>"), std::string::npos) << mails[0];
    EXPECT_NE(mails[0].find("Subject: Your Velmora code"), std::string::npos) << mails[0];

    // A second device looks the address up once the account's back-off is over; the relay brings
    // it a new code.
    EndCodeBackOff(database, *ReadRegistration(created.body)->id);
    ASSERT_EQ(server.Get("/public/api/display_email/ann@example.com").body, "\"codesent\"");
    const std::string second = CodeArriving(sink.MailFolder(), "ann@example.com", first);
    ASSERT_EQ(second.size(), 6u);
    const auto confirmed = server.Post("/public/api/confirm?", ConfirmationBody("ann@example.com", second));
    ASSERT_EQ(confirmed.status, 200) << confirmed.body;
    EXPECT_EQ(ReadVerification(confirmed.body)->id, *ReadRegistration(created.body)->id);
    EXPECT_EQ(server.Stop(), 0);
    EXPECT_EQ(server.Log().find(second), std::string::npos) << "the code is not logged";
}

// Mail goes through a queue of its own: a relay that is gone fails the mail, not the registration
// or the look-up, which cannot wait to learn how the mail fared.
TEST(ServerMail, ARelayThatIsGoneFailsTheMailButNotTheRequests) {
    TestDatabase database(Engine::Sqlite);
    // Nothing listens on the discard port.
    ServerProcess server(database.Url(), database.Folder() / "server.log", {"--smtp", "smtp://127.0.0.1:9"});
    const auto created = server.Post("/public/api/store?", PersonBody("ann@example.com"));
    ASSERT_EQ(created.status, 200);
    EXPECT_EQ(created.deviceToken.size(), 64u);
    EndCodeBackOff(database, *ReadRegistration(created.body)->id);
    const auto looked = server.Get("/public/api/display_email/ann@example.com");
    EXPECT_EQ(looked.status, 200) << looked.body;
    for (int i = 0; i < 200 && server.Log().find("mail not sent") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(server.Stop(), 0);
    EXPECT_NE(server.Log().find("mail not sent"), std::string::npos) << server.Log();
}

// A relay that takes the connection and never greets: the mails wait on the queue's own threads,
// and with two workers for the database every look-up and every sign-in is still answered at once.
TEST(ServerMail, ARelayThatNeverGreetsHoldsUpNoRequest) {
    // Listening without ever accepting: the system completes the connection and nothing speaks.
    const int relay = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(relay, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(relay, 64), 0);
    socklen_t length = sizeof address;
    getsockname(relay, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string relayUrl = "smtp://127.0.0.1:" + std::to_string(ntohs(address.sin_port));

    TestDatabase database(Engine::Sqlite);
    TestAccount owner;
    {
        auto db = database.Open(1);
        EarningsStore store(*db);
        owner.token = NewDeviceToken();
        owner.id =
            store.Register(2, "owner@example.com", WallMs(), NewDevice{Sha256Hex(owner.token), "127.0.0.1"})
                .id;
        for (int i = 0; i < 8; ++i)
            store.Register(2, "player" + std::to_string(i) + "@example.com", WallMs());
    }
    ServerProcess server(database.Url(), database.Folder() / "server.log",
                         {"--smtp", relayUrl, "--threads", "2"});
    const auto timed = [](const std::function<HttpReply()>& request) {
        const auto start = std::chrono::steady_clock::now();
        const HttpReply reply = request();
        return std::make_pair(reply, std::chrono::steady_clock::now() - start);
    };
    for (int i = 0; i < 8; ++i) {
        const auto [reply, took] = timed([&] {
            return server.Get("/public/api/display_email/player" + std::to_string(i) + "@example.com");
        });
        EXPECT_EQ(reply.body, "\"codesent\"") << i;
        EXPECT_LT(took, std::chrono::milliseconds(1000)) << i;
    }
    for (int i = 0; i < 20; ++i) {
        const auto [reply, took] =
            timed([&] { return server.Get("/public/api/display/" + std::to_string(owner.id), owner.token); });
        EXPECT_EQ(reply.status, 200) << i;
        EXPECT_LT(took, std::chrono::milliseconds(1000)) << i;
    }
    // Stopping abandons the sends under way.
    EXPECT_EQ(server.Stop(), 0);
    close(relay);
}

}  // namespace
}  // namespace velmora::server::test
