// The HTTP layer under attack, on the real server: lines and header blocks that never end, bodies
// on GETs, Range requests, idle and dripping connections beside honest ones, too many connections
// from one address, and a stop with slow clients connected. Nothing here depends on the storage
// engine, so it runs on SQLite.
#include <csignal>
#include <thread>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "raw_connection.h"
#include "server_test_support.h"

namespace velmora::server::test {
namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

class ServerHttpLimits : public ::testing::Test {
  protected:
    void Start(const std::vector<std::string>& extraArguments = {}) {
        server_.emplace(database_.Url(), database_.Folder() / "server.log", extraArguments);
    }
    void SetUp() override { Start(); }
    void TearDown() override {
        if (HasFailure() && server_) std::cerr << "server log:\n" << server_->Log();
    }

    ServerProcess& Server() { return *server_; }
    // An account with one device, whose token the requests below carry.
    std::int32_t Account(const std::string& email, std::int64_t secondsAgo = 1000) {
        auto db = database_.Open(1);
        token_ = NewDeviceToken();
        return EarningsStore(*db)
            .Register(2, email, WallMs() - secondsAgo * 1000, NewDevice{Sha256Hex(token_), "127.0.0.1"})
            .id;
    }
    std::string Auth() const { return "Authorization: Bearer " + token_ + "\r\n"; }
    // A sign-in on a connection of its own, answered within `within` or not at all.
    int HonestSignIn(std::int32_t id, std::chrono::milliseconds within = 2000ms) {
        RawConnection connection(Server().Port());
        if (!connection.Send(HttpRequest("GET", "/public/api/display/" + std::to_string(id), {}, Auth())))
            return -1;
        return ReplyStatus(connection.ReadReply(within));
    }

    TestDatabase database_{Engine::Sqlite};
    std::optional<ServerProcess> server_;
    std::string token_;
};

// 64 MiB of one line: the server answers once it has read its limit and stops reading, so the
// sender cannot get its bytes in (a server that buffers the line whole would take them all).
TEST_F(ServerHttpLimits, ALineOrHeaderThatNeverEndsIsCutAtItsLimit) {
    const std::string chunk(1 << 20, 'a');
    std::string headerLines;
    while (headerLines.size() < chunk.size()) headerLines += "X-A: b\r\n";
    const struct {
        const char* name;
        std::string start;
        const std::string& piece;
        int status;
    } cases[] = {
        {"request line", "GET /public/api/display/", chunk, 414},
        {"header line", "GET /public/api/display/0 HTTP/1.1\r\nHost: x\r\nX-Long: ", chunk, 431},
        {"header block", "GET /public/api/display/0 HTTP/1.1\r\n", headerLines, 431},
    };
    const auto id = Account("ann@example.com");
    for (const auto& c : cases) {
        RawConnection attacker(Server().Port());
        ASSERT_TRUE(attacker.Send(c.start)) << c.name;
        std::size_t sent = 0;
        while (sent < (64u << 20) && attacker.Send(c.piece, 1000ms)) sent += c.piece.size();
        EXPECT_LT(sent, 64u << 20) << c.name << ": the server took every byte";
        EXPECT_EQ(ReplyStatus(attacker.ReadReply()), c.status) << c.name;
        EXPECT_EQ(HonestSignIn(id), 200) << "after the " << c.name;
    }
}

// What the HTTP layer answers before the protocol sees a request.
TEST_F(ServerHttpLimits, RefusesBodiesOnGetsAndWhatItCannotRead) {
    const auto id = Account("ann@example.com");
    const std::string path = "/public/api/display/" + std::to_string(id);
    const struct {
        const char* name;
        std::string request;
        int status;
    } cases[] = {
        {"GET with a small body", HttpRequest("GET", path, "{}"), 413},
        {"GET with a body over 4 KiB", HttpRequest("GET", path, std::string(5000, 'x')), 413},
        {"HEAD with a body", HttpRequest("HEAD", path, "x"), 413},
        {"GET with a chunked body",
         "GET " + path + " HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nx\r\n0\r\n\r\n",
         413},
        // Refused from the header alone: the body is never sent.
        {"POST announcing 5000 bytes",
         "POST /public/api/update? HTTP/1.1\r\nHost: x\r\nContent-Length: 5000\r\n\r\n", 413},
        // Neither Content-Length nor chunked: an empty body, which is no JSON.
        {"POST without Content-Length", "POST /public/api/update? HTTP/1.1\r\nHost: x\r\n\r\n", 400},
        {"HTTP/2.0 request line", "GET " + path + " HTTP/2.0\r\nHost: x\r\n\r\n", 400},
        {"the same GET without a body", HttpRequest("GET", path, {}, Auth()), 200},
    };
    for (const auto& c : cases) {
        RawConnection connection(Server().Port());
        ASSERT_TRUE(connection.Send(c.request)) << c.name;
        EXPECT_EQ(ReplyStatus(connection.ReadReply()), c.status) << c.name;
    }
}

TEST_F(ServerHttpLimits, IgnoresRangeOnReplies) {
    const auto id = Account("ann@example.com");
    const std::string path = "/public/api/display/" + std::to_string(id);
    RawConnection connection(Server().Port());
    ASSERT_TRUE(connection.Send(HttpRequest("GET", path, {}, Auth())));
    const std::string whole = connection.ReadReply();
    ASSERT_EQ(ReplyStatus(whole), 200) << whole;
    const std::string body = whole.substr(whole.find("\r\n\r\n") + 4);
    std::string overlapping = "Range: bytes=0-";
    for (int i = 0; i < 1500; ++i) overlapping += ",0-";
    for (const std::string& range :
         {std::string("Range: bytes=0-3"), std::string("Range: bytes=-2"), overlapping}) {
        ASSERT_TRUE(connection.Send(HttpRequest("GET", path, {}, Auth() + range.substr(0, 6000) + "\r\n")));
        const std::string reply = connection.ReadReply();
        EXPECT_EQ(ReplyStatus(reply), 200) << range.substr(0, 40);
        EXPECT_EQ(reply.find("Content-Range"), std::string::npos) << reply;
        EXPECT_EQ(reply.substr(reply.find("\r\n\r\n") + 4), body) << range.substr(0, 40);
    }
}

// 300 idle keep-alive connections and 40 that drip a byte every 100 ms: far more than there are
// worker threads, yet honest sign-ins are answered, and the drippers are cut when the header
// time-out runs out for the whole header, not for each byte.
TEST_F(ServerHttpLimits, SlowAndIdleClientsDoNotHoldHonestOnes) {
    const auto id = Account("ann@example.com");
    // Each served once, then idle between requests (a connection that never sent anything gets
    // only the header time-out).
    std::vector<RawConnection> idle;
    for (int i = 0; i < 300; ++i) {
        idle.emplace_back(Server().Port(), "127.0.1." + std::to_string(1 + i % 200));
        ASSERT_TRUE(
            idle.back().Send(HttpRequest("GET", "/public/api/display/" + std::to_string(id), {}, Auth())));
        ASSERT_EQ(ReplyStatus(idle.back().ReadReply()), 200) << i;
    }
    std::vector<RawConnection> drippers;
    for (int i = 0; i < 40; ++i) drippers.emplace_back(Server().Port(), "127.0.2." + std::to_string(1 + i));
    // A header that would end only after 20 s.
    const std::string slowRequest = "GET /public/api/display/" + std::to_string(id) +
                                    " HTTP/1.1\r\nHost: x\r\nX-Drip: " + std::string(200, 'a');
    const auto start = Steady::now();
    std::vector<bool> cut(drippers.size(), false);
    std::size_t byte = 0;
    int honestAnswered = 0;
    int honestAsked = 0;
    while (Steady::now() - start < 7s) {
        for (std::size_t i = 0; i < drippers.size(); ++i) {
            if (!cut[i] &&
                !drippers[i].Send(slowRequest.substr(std::min(byte, slowRequest.size() - 1), 1), 200ms)) {
                cut[i] = true;
            }
        }
        ++byte;
        ++honestAsked;
        if (HonestSignIn(id) == 200) ++honestAnswered;
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(honestAnswered, honestAsked);
    // Still sending after 7 s, one byte every 100 ms: a dripper the server did not cut would
    // still be connected.
    for (std::size_t i = 0; i < drippers.size(); ++i) {
        EXPECT_TRUE(cut[i] || drippers[i].ClosedByServer(100ms)) << "dripper " << i << " was never cut";
    }
    // The idle ones are still held.
    for (auto& connection : idle) {
        ASSERT_TRUE(
            connection.Send(HttpRequest("GET", "/public/api/display/" + std::to_string(id), {}, Auth())));
    }
    EXPECT_EQ(ReplyStatus(idle.front().ReadReply()), 200);
    EXPECT_EQ(ReplyStatus(idle.back().ReadReply()), 200);
}

// With 512 file descriptors, crowds of connections that never send a byte, from six addresses each
// within its own cap: the limits fit the descriptors (said at start), the connections idle the
// longest are shed as descriptors run low, an honest client from another address is answered at
// once, and the silent ones are closed when the header time-out runs out.
// ctest labels: slow
TEST_F(ServerHttpLimits, SilentCrowdsDoNotStarveTheServerOfDescriptors) {
    Server().Stop();
    server_.emplace(database_.Url(), database_.Folder() / "low.log", std::vector<std::string>{},
                    std::vector<std::string>{"prlimit", "--nofile=512:512", "--"});
    // 512 less the reserve for 16 database connections, the logs and the mail.
    EXPECT_NE(
        Server().Log().find("512 file descriptors: at most 400 connections at once, 100 from one address"),
        std::string::npos)
        << Server().Log();
    const auto id = Account("ann@example.com");
    std::vector<RawConnection> silent;
    for (int i = 0; i < 600; ++i)
        silent.emplace_back(Server().Port(), "127.0.6." + std::to_string(1 + i % 6));
    const auto start = Steady::now();
    RawConnection honest(Server().Port(), "127.0.7.1");
    ASSERT_TRUE(honest.Send(HttpRequest("GET", "/public/api/display/" + std::to_string(id), {}, Auth())));
    EXPECT_EQ(ReplyStatus(honest.ReadReply(2000ms)), 200);
    EXPECT_LT(Steady::now() - start, 2s);
    // Five seconds after connecting, no silent connection is left open.
    const auto closedBy = start + 6500ms;
    const auto left = [&] {
        return std::max(1ms, std::chrono::duration_cast<std::chrono::milliseconds>(closedBy - Steady::now()));
    };
    int open = 0;
    for (auto& connection : silent) open += !connection.ClosedByServer(left());
    EXPECT_EQ(open, 0);
    EXPECT_NE(Server().Log().find("file descriptors running low"), std::string::npos) << Server().Log();
    EXPECT_EQ(HonestSignIn(id), 200);
}

// A header block or a body not received in time is answered 408, and the answer arrives before
// the connection closes.
// ctest labels: slow
TEST_F(ServerHttpLimits, ATimedOutRequestIsToldSoBeforeTheConnectionCloses) {
    RawConnection header(Server().Port());
    ASSERT_TRUE(header.Send("GET /public/api/display/1 HTTP/1.1\r\nHost: x\r\n"));
    RawConnection body(Server().Port());
    ASSERT_TRUE(
        body.Send("POST /public/api/update? HTTP/1.1\r\nHost: x\r\nContent-Length: 40\r\n\r\n{\"id\""));
    EXPECT_EQ(ReplyStatus(header.ReadReply(7000ms)), 408);
    EXPECT_EQ(ReplyStatus(body.ReadReply(7000ms)), 408);
    EXPECT_TRUE(header.ClosedByServer(2000ms));
    EXPECT_TRUE(body.ClosedByServer(2000ms));
    EXPECT_NE(Server().Log().find("POST /public/api/update 408"), std::string::npos) << Server().Log();
}

// A transfer coding the server does not know frames the body in a way it cannot read: refused with
// 501 and the connection closed, so that what follows is never taken for the next request.
TEST_F(ServerHttpLimits, AnUnknownTransferCodingIsRefusedAndEndsTheConnection) {
    const auto id = Account("ann@example.com");
    const std::string next = HttpRequest("GET", "/public/api/display/" + std::to_string(id), {}, Auth());
    const std::string body = R"({"id":1,"time_played":1,"total_cash":0})";
    const std::string length = "Content-Length: " + std::to_string(body.size()) + "\r\n";
    const std::string chunked = "27\r\n" + body + "\r\n0\r\n\r\n";
    const struct {
        const char* coding;
        std::string framing;
        std::string body;
        int status;
    } cases[] = {
        {"xchunked", length, body, 501},
        {"identity", length, body, 501},
        {"gzip, chunked", "", chunked, 501},
        // Two framings at once: which one holds cannot be known.
        {"chunked", length, chunked, 400},
    };
    for (const auto& c : cases) {
        RawConnection connection(Server().Port());
        ASSERT_TRUE(connection.Send("POST /public/api/update? HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: " +
                                    std::string(c.coding) + "\r\n" + c.framing + "\r\n" + c.body + next));
        EXPECT_EQ(ReplyStatus(connection.ReadReply()), c.status) << c.coding;
        EXPECT_TRUE(connection.ClosedByServer(2000ms)) << c.coding << ": the next request was read";
    }
    EXPECT_EQ(HonestSignIn(id), 200);
}

TEST_F(ServerHttpLimits, CapsTheConnectionsOfOneAddress) {
    Server().Stop();
    Start({"--max-connections-per-address", "8"});
    const auto id = Account("ann@example.com");
    std::vector<RawConnection> held;
    for (int i = 0; i < 8; ++i) held.emplace_back(Server().Port(), "127.0.3.1");
    RawConnection ninth(Server().Port(), "127.0.3.1");
    EXPECT_TRUE(ninth.ClosedByServer(1000ms)) << "a ninth connection from one address was held";
    // Another address is not affected, and the eight held ones are served.
    EXPECT_EQ(HonestSignIn(id), 200);
    ASSERT_TRUE(held[0].Send(HttpRequest("GET", "/public/api/display/" + std::to_string(id), {}, Auth())));
    EXPECT_EQ(ReplyStatus(held[0].ReadReply()), 200);
    // A connection that closes frees its place.
    held.pop_back();
    std::this_thread::sleep_for(100ms);
    RawConnection again(Server().Port(), "127.0.3.1");
    ASSERT_TRUE(again.Send(HttpRequest("GET", "/public/api/display/" + std::to_string(id), {}, Auth())));
    EXPECT_EQ(ReplyStatus(again.ReadReply()), 200);
}

// The client's address, which the limits per address count, comes from X-Forwarded-For only when
// the peer is a trusted proxy, and then from its rightmost entry, the one the proxy wrote.
TEST_F(ServerHttpLimits, TakesTheForwardedClientOnlyFromATrustedProxy) {
    Server().Stop();
    Start({"--trusted-proxy", "127.0.0.1", "--registrations-per-minute", "1"});
    const struct {
        const char* peer;
        const char* forwardedFor;  // empty: no header
        int status;
    } cases[] = {
        {"127.0.0.1", "10.0.0.1", 200},
        {"127.0.0.1", "10.0.0.2", 200},            // another client behind the proxy
        {"127.0.0.1", "10.0.0.2, 10.0.0.1", 429},  // the proxy's entry is 10.0.0.1 again
        {"127.0.0.1", "", 200},                    // the proxy itself
        {"127.0.6.1", "10.0.0.3", 200},            // not a proxy: counted as 127.0.6.1
        {"127.0.6.1", "10.0.0.4", 429},
    };
    int n = 0;
    for (const auto& c : cases) {
        RawConnection connection(Server().Port(), c.peer);
        const std::string header =
            *c.forwardedFor ? "X-Forwarded-For: " + std::string(c.forwardedFor) + "\r\n" : "";
        ASSERT_TRUE(connection.Send(HttpRequest(
            "POST", "/public/api/store?", PersonBody("p" + std::to_string(++n) + "@example.com"), header)));
        EXPECT_EQ(ReplyStatus(connection.ReadReply()), c.status)
            << c.peer << " forwarding " << c.forwardedFor;
    }
}

// SIGTERM while an upload waits for the database and slow clients are connected: the upload is
// answered and kept, the slow clients are closed, and the server is gone within 5 s.
TEST_F(ServerHttpLimits, StopFinishesRequestsInFlightAndClosesTheRestWithin5s) {
    const auto id = Account("ann@example.com");
    std::vector<RawConnection> slow;
    for (int i = 0; i < 50; ++i) {
        slow.emplace_back(Server().Port(), "127.0.4." + std::to_string(1 + i));
        ASSERT_TRUE(slow.back().Send("GET /public/api/disp"));
    }
    std::vector<RawConnection> idle;
    for (int i = 0; i < 50; ++i) idle.emplace_back(Server().Port(), "127.0.5." + std::to_string(1 + i));

    // Another writer holds the file's write lock, so the upload waits in the database.
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(database_.Url().substr(7).c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    RawConnection upload(Server().Port());
    ASSERT_TRUE(upload.Send(HttpRequest("POST", "/public/api/update?", UpdatingPersonBody(id, 60), Auth())));
    std::this_thread::sleep_for(200ms);

    const auto stopAt = Steady::now();
    kill(Server().Pid(), SIGTERM);
    std::this_thread::sleep_for(300ms);
    sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(holder);

    const std::string reply = upload.ReadReply(3000ms);
    EXPECT_EQ(ReplyStatus(reply), 200) << reply;
    EXPECT_NE(reply.find("Connection: close"), std::string::npos) << reply;
    for (auto& connection : slow) EXPECT_TRUE(connection.ClosedByServer(5000ms));
    for (auto& connection : idle) EXPECT_TRUE(connection.ClosedByServer(5000ms));
    EXPECT_EQ(Server().Stop(), 0);
    EXPECT_LT(Steady::now() - stopAt, 5s);
    auto db = database_.Open(1);
    EXPECT_EQ(EarningsStore(*db).FindAccount(id)->playSeconds, 60);
}

}  // namespace
}  // namespace velmora::server::test
