// Mail through a real SMTP relay (Debian's aiosmtpd on 127.0.0.1): the code of a registration and
// of a look-up arrives there and binds the device; a relay that is gone fails the look-up, not
// the registration.
#include <chrono>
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

TEST(ServerMail, ARelayThatIsGoneFailsTheLookUpButNotTheRegistration) {
    TestDatabase database(Engine::Sqlite);
    // Nothing listens on the discard port.
    ServerProcess server(database.Url(), database.Folder() / "server.log", {"--smtp", "smtp://127.0.0.1:9"});
    const auto created = server.Post("/public/api/store?", PersonBody("ann@example.com"));
    ASSERT_EQ(created.status, 200);
    EXPECT_EQ(created.deviceToken.size(), 64u);
    EndCodeBackOff(database, *ReadRegistration(created.body)->id);
    const auto looked = server.Get("/public/api/display_email/ann@example.com");
    EXPECT_EQ(looked.status, 503) << looked.body;
    EXPECT_EQ(server.Stop(), 0);
    EXPECT_NE(server.Log().find("mail not sent"), std::string::npos) << server.Log();
}

}  // namespace
}  // namespace velmora::server::test
