// The HTTP client against a real server on 127.0.0.1: replies, headers, bytes, status and
// transport errors, time-outs, many requests at once, and shutting down with transfers in flight.
#include "platform/http/http_client.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/http/http.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;

// Drives the client end to end: a routine on a Caller component sends a request, real sockets
// carry it to a server inside the test process, and the test steps engine frames until the routine
// has copied the reply into a shared Outcome. Transfers advance in wall-clock time while routines
// resume only during a frame, so waiting means alternating frames with short sleeps. The recording
// handlers store what arrived under a mutex, which lets a test check both ends of an exchange. The
// fixture ties the lifetimes together: the server outlives the engine and the client.
constexpr float kFrame = 1.0f / 60;

// What the server saw of one request.
struct Seen {
    std::string method;
    std::string path;
    httplib::Headers headers;
    std::string body;
};

// Listens from the end of its constructor until its destructor. The handlers run on pool threads
// while the test reads from its own, so whatever both touch is either guarded by mutex_ or atomic.
class TestServer {
  public:
    TestServer() {
        // Every open keep-alive connection holds a worker, and the many-requests case opens dozens.
        server_.new_task_queue = [] { return new httplib::ThreadPool(64); };
        server_.set_tcp_nodelay(true);
        // An idle kept-open connection gives its worker back after a second, so workers are not
        // tied up by clients that have finished.
        server_.set_keep_alive_timeout(1);

        server_.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hello world", "text/plain");
        });
        // The request is recorded before the reply is set, so once a client has its reply the
        // matching entry is already in the list.
        auto echo = [this](const httplib::Request& req, httplib::Response& res) {
            Record(req);
            res.set_content(req.body, "application/octet-stream");
        };
        server_.Get("/echo", echo);
        server_.Post("/echo", echo);
        // Recorded as well, so a redirect that is followed shows up as two entries: first /moved,
        // then /echo.
        server_.Post("/moved", [this](const httplib::Request& req, httplib::Response& res) {
            Record(req);
            res.set_redirect("/echo");
        });
        // Sends the client on to wherever the test points it.
        auto away = [this](const httplib::Request& req, httplib::Response& res) {
            // Must come before the lock below: Record takes the same mutex, which is not
            // recursive, so calling it with the lock held would deadlock.
            Record(req);
            std::lock_guard lock(mutex_);
            res.set_redirect(awayTarget_);
        };
        server_.Get("/away", away);
        server_.Post("/away", away);
        // The digits in the path become the status, so /status/404 answers 404. The body is the
        // same for each status, which lets a test check that it survives an error.
        server_.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.status = std::stoi(req.matches[1].str());
            res.set_content("status body", "text/plain");
        });
        server_.Get(R"(/n/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("reply " + req.matches[1].str(), "text/plain");
        });
        server_.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            // One byte over the limit, the smallest reply that has to be refused, so an off-by-one
            // in the client's check would show.
            res.set_content(std::string(HttpClient::kMaximumReplyBytes + 1, 'x'), "text/plain");
        });
        // Answers only once released (or after a long safety limit, so a broken test cannot hang).
        server_.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            // Set before the wait, so a test that sees it knows the request has reached the server
            // and is still unanswered.
            slowArrived_ = true;
            // At most 1000 naps of 10 ms, about ten seconds. The tests that use this path expect
            // the client to give up long before that.
            for (int i = 0; i < 1000 && !release_; ++i) std::this_thread::sleep_for(10ms);
            // Turns true only after the wait has ended. While it is false, a finished request
            // cannot have been finished by this server's answer.
            slowAnswered_ = true;
            res.set_content("late", "text/plain");
        });

        // Binding happens here rather than on the thread, so port_ is final before the thread
        // starts and Url() can be used as soon as the constructor returns.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // A stop that lands before the listening loop has started is lost, and the join hangs.
        while (!server_.is_running()) std::this_thread::sleep_for(1ms);
    }
    // Releasing comes first: the listening loop waits for its workers when it ends, so a handler
    // still napping in /slow would otherwise hold up the join until its ten seconds were over.
    ~TestServer() {
        release_ = true;
        server_.stop();
        thread_.join();
    }

    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // Hands out a copy, so the test can examine or reorder the entries without the lock while
    // handlers go on adding to the list.
    std::vector<Seen> SeenRequests() const {
        std::lock_guard lock(mutex_);
        return seen_;
    }
    void RedirectAwayTo(std::string url) {
        std::lock_guard lock(mutex_);
        awayTarget_ = std::move(url);
    }
    bool slowArrived() const { return slowArrived_; }
    bool slowAnswered() const { return slowAnswered_; }

  private:
    // Takes the mutex itself, so a caller must not hold it.
    void Record(const httplib::Request& req) {
        std::lock_guard lock(mutex_);
        seen_.push_back(Seen{req.method, req.path, req.headers, req.body});
    }

    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    // Guards seen_ and awayTarget_; mutable so that the const readers can lock it.
    mutable std::mutex mutex_;
    std::vector<Seen> seen_;
    // A path without a host keeps the client on this server until a test sets a full URL.
    std::string awayTarget_ = "/echo";
    // Set only in the destructor and never cleared, so once teardown begins a late /slow request
    // is answered without waiting.
    std::atomic<bool> release_{false};
    std::atomic<bool> slowArrived_{false};
    std::atomic<bool> slowAnswered_{false};
};

// A port on 127.0.0.1 with nothing listening on it.
int ClosedPort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 asks the system for a free port; getsockname below then reads back which one it
    // chose. The socket is bound but never listens, so a connection attempt to that port is
    // refused.
    address.sin_port = 0;
    ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(s);
    return ntohs(address.sin_port);
}

// Accepts one connection on 127.0.0.1 and keeps the raw bytes of the request head it reads, for
// what the test server's parser does not show (headers with empty values).
class RawServer {
  public:
    RawServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 1);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        // The socket is already listening at this point, so a client may connect before the thread
        // reaches accept; the connection waits in the backlog.
        thread_ = std::thread([this] {
            const int c = ::accept(listener_, nullptr, nullptr);
            // Reached when the destructor shuts the listener down before a client has come; the
            // thread then ends and can be joined.
            if (c < 0) return;
            std::string head;
            char buffer[1024];
            // A request head ends with an empty line and may arrive in several pieces, so reading
            // goes on until that line is in the collected text. Searching the whole text also
            // finds a terminator split across two reads.
            while (head.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::recv(c, buffer, sizeof buffer, 0);
                // Zero means the peer closed and a negative value means an error; whatever was
                // read so far is kept.
                if (n <= 0) break;
                head.append(buffer, static_cast<size_t>(n));
            }
            {
                std::lock_guard lock(mutex_);
                // Stored before the reply goes out, so a test that has received the reply is sure
                // to read the finished head.
                head_ = head;
            }
            // The length matches the two bytes of "ok", and the close header agrees with the
            // socket being closed right after.
            const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
            ::send(c, reply.data(), reply.size(), 0);
            ::close(c);
        });
    }
    // Shutting down wakes a thread still blocked in accept. The descriptor is closed only after
    // the join, so the thread cannot use a number the system has already given to something else.
    ~RawServer() {
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    std::string Head() const {
        std::lock_guard lock(mutex_);
        return head_;
    }

  private:
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::string head_;
};

// What a routine saw when it resumed after its request.
struct Outcome {
    // Set together with the other fields in one stretch without a suspension, so once it is true
    // the rest is filled in too.
    bool resumed = false;
    // The engine's frame count at the moment of resuming, which shows in which frame the routine
    // woke.
    uint64_t frame = 0;
    std::string text;
    long code = 0;
    std::string error;
    bool networkError = false;
    bool httpError = false;
};

// Lives on an engine object so that it can start routines; they end with the engine, even if their
// request has not finished.
struct Caller : Component {
    std::vector<std::shared_ptr<Outcome>> outcomes;

    // The outcome is shared between the routine and the test, so the test can still read it after
    // the engine and this component are gone. A frame has to run before a test may expect the
    // request to have been sent.
    std::shared_ptr<Outcome> Fetch(std::shared_ptr<HttpRequest> request) {
        auto outcome = std::make_shared<Outcome>();
        outcomes.push_back(outcome);
        StartCoroutine(Await(std::move(request), outcome));
        return outcome;
    }

    // Both pointers are taken by value on purpose: the coroutine keeps its own copies while
    // suspended, whereas references would dangle once Fetch returned.
    Routine Await(std::shared_ptr<HttpRequest> request, std::shared_ptr<Outcome> outcome) {
        co_await request->Send();
        outcome->resumed = true;
        outcome->frame = Clock().frameCount;
        outcome->text = request->text();
        outcome->code = request->responseCode();
        outcome->error = request->error();
        outcome->networkError = request->isNetworkError();
        outcome->httpError = request->isHttpError();
    }
};

class HttpTest : public ::testing::Test {
  protected:
    // The server member is already listening when this body runs. Install both registers the
    // client with the engine and returns a second reference for the tests.
    HttpTest() {
        Debug::SetConsoleEnabled(false);
        engine = std::make_unique<Engine>();
        client = HttpClient::Install(*engine);
        caller = engine->CreateObject("net")->AddComponent<Caller>();
    }
    // The order matters. The engine owns the component, so the raw pointer is cleared first. The
    // engine then goes while the fixture still holds the client, and the client goes before the
    // server, which as the first member is destroyed last. Tests may have reset some of these
    // already; resetting an empty pointer does nothing.
    ~HttpTest() override {
        caller = nullptr;
        engine.reset();
        client.reset();
        Debug::SetConsoleEnabled(true);
    }

    // Steps frames of a fixed length until `done` holds. The transfers run on real sockets, so a
    // wall-clock limit stops a broken case from hanging the suite; it plays no part in the result.
    bool StepUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        // The condition is tested before the deadline and before the first frame, so one that
        // already holds costs no frame and cannot time out.
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            engine->Frame(kFrame);
            // Game time advances a full 1/60 s per step regardless; the nap only gives the sockets
            // and server threads real time to work.
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    bool Resumed(const std::shared_ptr<Outcome>& outcome) {
        return StepUntil([&] { return outcome->resumed; });
    }
    // Waits without stepping a frame, which lets a test tell the end of a transfer from the moment
    // its routine resumes. It gives up silently after ten seconds, so the caller has to check
    // isDone() itself.
    static void WaitForDone(const HttpRequest& request) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!request.isDone() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
    }

    TestServer server;
    std::unique_ptr<Engine> engine;
    // A second reference beside the engine's. A test that wants the client destroyed has to drop
    // this one too.
    std::shared_ptr<HttpClient> client;
    Caller* caller = nullptr;
};

TEST_F(HttpTest, ARoutineResumesWithTheReplyOnlyInARoutinePhaseAfterTheTransferEnded) {
    auto request = Http::Get(server.Url("/hello"));
    auto outcome = caller->Fetch(request);
    engine->Frame(kFrame);  // the routine runs, sends and waits
    EXPECT_TRUE(request->isStarted());
    WaitForDone(*request);
    ASSERT_TRUE(request->isDone());
    EXPECT_FALSE(outcome->resumed);  // the worker finished, but no frame has run since

    engine->Frame(kFrame);
    ASSERT_TRUE(outcome->resumed);
    // The first frame sent the request and the second resumed the routine, so exactly two frames
    // have been counted.
    EXPECT_EQ(outcome->frame, 2u);
    EXPECT_EQ(outcome->text, "hello world");
    EXPECT_EQ(outcome->code, 200);
    EXPECT_EQ(outcome->error, "");
    EXPECT_FALSE(outcome->networkError);
    EXPECT_FALSE(outcome->httpError);
    EXPECT_EQ(client->ActiveCount(), 0);
}

TEST_F(HttpTest, AJsonPostArrivesWithItsHeadersAndEveryByteOfItsBody) {
    // As the game builds it: a form's default header set, then both JSON entries written over it.
    HttpHeaders headers = HttpForm{}.headers();
    // Assigning into the map replaces the form's own Content-Type instead of adding a second one,
    // which is why the server must count exactly one below.
    headers["Content-Type"] = "application/json";
    headers["Accept"] = "application/json";
    // The zero byte follows the seven characters of {"a":1}, so code that treated the body as a C
    // string would send 7 of the 12 bytes. The 0xFF, 0x80 and line break would expose any text
    // conversion.
    const std::vector<std::uint8_t> bytes = {'{', '"', 'a', '"', ':', '1', '}', 0x00, 0xFF, 0x80, '\r', '\n'};
    auto request = Http::Post(server.Url("/echo"), bytes, headers);
    auto outcome = caller->Fetch(request);
    ASSERT_TRUE(Resumed(outcome));

    EXPECT_EQ(outcome->error, "");
    const std::string sent(bytes.begin(), bytes.end());
    EXPECT_EQ(outcome->text, sent);  // the reply comes back byte for byte too
    const auto seen = server.SeenRequests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].body, sent);
    EXPECT_EQ(seen[0].headers.count("Content-Type"), 1u);
    EXPECT_EQ(seen[0].headers.find("Content-Type")->second, "application/json");
    EXPECT_EQ(seen[0].headers.find("Accept")->second, "application/json");
    // An Expect header would make the client hold its body back until the server agreed to take
    // it, so none may be sent.
    EXPECT_EQ(seen[0].headers.count("Expect"), 0u);
}

TEST_F(HttpTest, AHeaderWithAnEmptyValueIsSentEmptyRatherThanDropped) {
    RawServer raw;
    auto outcome = caller->Fetch(Http::Get(raw.Url("/x"), {{"X-Blank", ""}, {"Accept", "text/plain"}}));
    ASSERT_TRUE(Resumed(outcome));
    EXPECT_EQ(outcome->text, "ok");
    const std::string head = raw.Head();
    // The line breaks on both sides pin down the whole line: the name, a colon and nothing else. A
    // dropped header or a stray value would fail the match.
    EXPECT_NE(head.find("\r\nX-Blank:\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("\r\nAccept: text/plain\r\n"), std::string::npos) << head;
    EXPECT_EQ(head.find("*/*"), std::string::npos) << head;  // the given Accept replaced the default
}

TEST_F(HttpTest, ARequestKeepsTheHeadersItWasMadeWith) {
    HttpHeaders shared = {{"Content-Type", "application/json"}, {"Accept", "application/json"}};
    auto first = Http::Post(server.Url("/echo"), std::string("one"), shared);
    shared["Content-Type"] = "text/plain";
    shared["X-Second"] = "yes";
    auto second = Http::Post(server.Url("/echo"), std::string("two"), shared);
    // Neither request has been sent yet, so one that merely referred to this map would now go out
    // without headers.
    shared.clear();
    EXPECT_EQ(first->headers().at("Content-Type"), "application/json");
    EXPECT_EQ(first->headers().count("X-Second"), 0u);

    auto a = caller->Fetch(first);
    auto b = caller->Fetch(second);
    ASSERT_TRUE(StepUntil([&] { return a->resumed && b->resumed; }));

    auto seen = server.SeenRequests();
    ASSERT_EQ(seen.size(), 2u);
    // Both transfers are under way together and may arrive in either order, so the entries are
    // sorted by body before they are compared.
    if (seen[0].body != "one") std::swap(seen[0], seen[1]);
    EXPECT_EQ(seen[0].headers.find("Content-Type")->second, "application/json");
    EXPECT_EQ(seen[0].headers.count("X-Second"), 0u);
    EXPECT_EQ(seen[1].headers.find("Content-Type")->second, "text/plain");
    EXPECT_EQ(seen[1].headers.find("X-Second")->second, "yes");
}

TEST_F(HttpTest, AStatusOf400OrAboveIsAnErrorCarryingItsStatusLineAndTheBodyStaysReadable) {
    struct Case {
        int status;
        std::string error;
    };
    // The successes give an empty error, while 400 sits exactly on the boundary where a status
    // starts to count as one. The error is the full status line, not just the number.
    const std::vector<Case> cases = {
        {200, ""},
        {201, ""},
        {400, "HTTP/1.1 400 Bad Request"},
        {404, "HTTP/1.1 404 Not Found"},
        {500, "HTTP/1.1 500 Internal Server Error"},
        {508, "HTTP/1.1 508 Loop Detected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        auto outcome = caller->Fetch(Http::Get(server.Url("/status/" + std::to_string(c.status))));
        ASSERT_TRUE(Resumed(outcome));
        EXPECT_EQ(outcome->code, c.status);
        EXPECT_EQ(outcome->error, c.error);
        EXPECT_EQ(outcome->httpError, c.status >= 400);
        // The transport worked even when the status is bad; the two kinds of error exclude each
        // other here.
        EXPECT_FALSE(outcome->networkError);
        EXPECT_EQ(outcome->text, "status body");
    }
}

TEST_F(HttpTest, ARefusedConnectionIsANetworkError) {
    auto outcome = caller->Fetch(Http::Get("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/hello"));
    ASSERT_TRUE(Resumed(outcome));
    EXPECT_EQ(outcome->error, "Couldn't connect to server");
    EXPECT_TRUE(outcome->networkError);
    EXPECT_FALSE(outcome->httpError);
    // No reply arrived, so there is no status to report and the code stays zero.
    EXPECT_EQ(outcome->code, 0);
    EXPECT_EQ(outcome->text, "");
}

TEST_F(HttpTest, ASlowServerPastTheTotalTimeOutGivesATimeOutError) {
    HttpSettings settings;
    settings.timeoutMs = 300;
    // Takes the place of the client installed by the fixture, so the request sent below runs under
    // the 300 ms limit. The fixture's own reference still points to the earlier client.
    engine->Provide<HttpClient>(std::make_shared<HttpClient>(settings));
    auto request = Http::Get(server.Url("/slow"));
    auto outcome = caller->Fetch(request);
    ASSERT_TRUE(Resumed(outcome));
    EXPECT_EQ(outcome->error, "Timeout was reached");
    EXPECT_TRUE(outcome->networkError);
    // The detail text carries more than the fixed error string, so only a fragment of it is
    // checked.
    EXPECT_NE(request->errorDetail().find("timed out"), std::string::npos) << request->errorDetail();
    EXPECT_FALSE(server.slowAnswered());
}

// ctest labels: slow
TEST_F(HttpTest, ManyRequestsAtOnceEachGetTheirOwnReply) {
    // Below the server's 64 workers, so all 40 can be served side by side. Each path carries its
    // own number, so a reply delivered to the wrong request is noticed.
    constexpr int kRequests = 40;
    std::vector<std::shared_ptr<Outcome>> outcomes;
    for (int i = 0; i < kRequests; ++i)
        outcomes.push_back(caller->Fetch(Http::Get(server.Url("/n/" + std::to_string(i)))));
    ASSERT_TRUE(StepUntil([&] {
        for (const auto& o : outcomes)
            if (!o->resumed) return false;
        return true;
    }));
    for (int i = 0; i < kRequests; ++i) {
        EXPECT_EQ(outcomes[i]->error, "") << i;
        EXPECT_EQ(outcomes[i]->text, "reply " + std::to_string(i));
    }
    EXPECT_EQ(client->ActiveCount(), 0);
}

TEST_F(HttpTest, DestroyingTheEngineAbortsATransferInFlightWithoutWaitingForTheServer) {
    auto request = Http::Get(server.Url("/slow"));
    auto outcome = caller->Fetch(request);
    // Waits for the handler itself, so the teardown below hits a transfer that is waiting for its
    // answer and not one that has yet to start.
    ASSERT_TRUE(StepUntil([&] { return server.slowArrived(); }));
    client.reset();  // the engine holds the last reference
    caller = nullptr;
    engine.reset();

    EXPECT_FALSE(server.slowAnswered());  // the client did not sit out the server's delay
    // No frame runs after the engine is gone, so the client's own shutdown must have completed the
    // request before reset() returned.
    ASSERT_TRUE(request->isDone());
    EXPECT_EQ(request->error(), HttpClient::kAbortedError);
    EXPECT_TRUE(request->isNetworkError());
    EXPECT_FALSE(outcome->resumed);  // its routine went with the engine
}

TEST_F(HttpTest, ARoutineWaitingWhenItsClientIsDroppedResumesWithAnError) {
    auto outcome = caller->Fetch(Http::Get(server.Url("/slow")));
    ASSERT_TRUE(StepUntil([&] { return server.slowArrived(); }));
    client.reset();
    // With the fixture's reference already gone, replacing the engine's with an empty one destroys
    // the client. Unlike the test above, the engine lives on, so the waiting routine has to be
    // woken with the error.
    engine->Provide<HttpClient>(std::shared_ptr<HttpClient>());
    ASSERT_TRUE(Resumed(outcome));
    EXPECT_EQ(outcome->error, HttpClient::kAbortedError);
    EXPECT_TRUE(outcome->networkError);
}

TEST_F(HttpTest, RequestsThatCannotBeSentFailAtOnceAndReachNoServer) {
    struct Case {
        const char* name;
        // A function rather than a finished request, so each one is built only after its case has
        // set up or removed the client.
        std::function<std::shared_ptr<HttpRequest>()> make;
        bool installClient;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"no client", [&] { return Http::Get(server.Url("/echo")); }, false,
         std::string(HttpRequest::kNoClientError)},
        {"line break in a header value",
         [&] {
             // Sent as it stands, the line break would end the Accept header and turn the rest
             // into a header of its own, X-Injected.
             return Http::Post(server.Url("/echo"), std::string("x"), {{"Accept", "a\r\nX-Injected: 1"}});
         },
         true, "Invalid value of request header \"Accept\""},
        {"colon in a header name",
         [&] {
             return Http::Get(server.Url("/echo"), {{"X-A: b", "c"}});
         },
         true, "Invalid request header name \"X-A: b\""},
        {"blank in the method", [&] { return HttpRequest::Create("GET /other", server.Url("/echo")); }, true,
         "Invalid HTTP method \"GET /other\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture keeps its reference during the case without a client, so the same client can
        // be put back for the cases that follow.
        engine->Provide<HttpClient>(c.installClient ? client : nullptr);
        auto request = c.make();
        auto outcome = caller->Fetch(request);
        engine->Frame(kFrame);
        EXPECT_TRUE(request->isDone());  // failed inside Send, on the main thread
        EXPECT_FALSE(outcome->resumed);  // but the routine waits for the next routine phase
        // Even an immediate failure takes two frames to be seen: one in which Send fails and one
        // in which the routine resumes.
        engine->Frame(kFrame);
        ASSERT_TRUE(outcome->resumed);
        EXPECT_EQ(outcome->error, c.error);
        EXPECT_TRUE(outcome->networkError);
    }
    EXPECT_TRUE(server.SeenRequests().empty());
}

TEST_F(HttpTest, OnlyHttpAndHttpsAreSpoken) {
    auto outcome = caller->Fetch(Http::Get("file:///etc/hostname"));
    ASSERT_TRUE(Resumed(outcome));
    EXPECT_EQ(outcome->error, "Unsupported protocol");
    // The local file is not read, so none of its contents turn up as a reply.
    EXPECT_EQ(outcome->text, "");
}

TEST_F(HttpTest, AReplyOverTheSizeLimitIsAnError) {
    auto outcome = caller->Fetch(Http::Get(server.Url("/big")));
    ASSERT_TRUE(Resumed(outcome));
    EXPECT_EQ(outcome->error, HttpClient::kReplyTooLargeError);
    // The server answered normally, yet the cut-off transfer counts as a network error, so code
    // that tests only for HTTP errors would miss it.
    EXPECT_TRUE(outcome->networkError);
}

TEST_F(HttpTest, AnUploadThatIsRedirectedStaysAPostWithItsBody) {
    auto outcome = caller->Fetch(
        Http::Post(server.Url("/moved"), std::string("{\"id\":7}"), {{"Content-Type", "application/json"}}));
    ASSERT_TRUE(Resumed(outcome));
    EXPECT_EQ(outcome->error, "");
    EXPECT_EQ(outcome->text, "{\"id\":7}");
    const auto seen = server.SeenRequests();
    // One entry per hop. Clients often turn a redirected POST into a GET without a body, so the
    // second entry is checked for both method and body.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].path, "/echo");
    EXPECT_EQ(seen[1].method, "POST");
    EXPECT_EQ(seen[1].body, "{\"id\":7}");
}

TEST_F(HttpTest, AFormPostSendsItsEncodedFieldsAsAForm) {
    HttpForm form;
    form.AddField("name", "a b&c");
    form.AddField("n", 5);
    auto outcome = caller->Fetch(Http::Post(server.Url("/echo"), form));
    ASSERT_TRUE(Resumed(outcome));
    const auto seen = server.SeenRequests();
    ASSERT_EQ(seen.size(), 1u);
    // The blank becomes + and the & inside the value becomes %26, so it cannot be mistaken for the
    // & that separates the two fields. The number is written in decimal.
    EXPECT_EQ(seen[0].body, "name=a+b%26c&n=5");
    EXPECT_EQ(seen[0].headers.find("Content-Type")->second, "application/x-www-form-urlencoded");
}

// A redirect to another host is followed only by a request that carries neither a body nor a
// token: the other host would be handed them, and its reply taken for the account's.
TEST_F(HttpTest, ABodyOrATokenIsNotCarriedToAnotherHostByARedirect) {
    // Runs on the same address with a different port, so a port change alone already counts as
    // another host here.
    TestServer other;
    server.RedirectAwayTo(other.Url("/echo"));
    // The requests are only built here; each is sent when its turn comes in the loop, after the
    // redirect target has been set.
    const struct {
        const char* name;
        std::shared_ptr<HttpRequest> request;
        bool followed;
    } cases[] = {
        {"upload",
         Http::Post(server.Url("/away"), std::string("{\"id\":7}"), {{"Content-Type", "application/json"}}),
         false},
        {"token", Http::Get(server.Url("/away"), {{"Authorization", "Bearer secret"}}), false},
        {"plain GET", Http::Get(server.Url("/away")), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The other server's list grows from case to case, so each case compares against the count
        // before it: unchanged when refused, one more when followed.
        const std::size_t before = other.SeenRequests().size();
        auto outcome = caller->Fetch(c.request);
        ASSERT_TRUE(Resumed(outcome));
        EXPECT_EQ(outcome->error, c.followed ? "" : std::string(HttpClient::kRedirectRefusedError));
        EXPECT_EQ(other.SeenRequests().size(), before + (c.followed ? 1 : 0));
    }
    // On its own host the upload follows the redirect with its body (the case above on /moved).
    server.RedirectAwayTo("/echo");
    // Carries both a body and a token, either of which is enough for a refusal when the target is
    // elsewhere.
    auto outcome = caller->Fetch(
        Http::Post(server.Url("/away"), std::string("x"), {{"Authorization", "Bearer secret"}}));
    ASSERT_TRUE(Resumed(outcome));
    EXPECT_EQ(outcome->error, "");
    EXPECT_EQ(outcome->text, "x");
}

}  // namespace
}  // namespace velmora
