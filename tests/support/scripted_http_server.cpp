// The scripted test server on cpp-httplib.
#include "support/scripted_http_server.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace velmora::test {

namespace {

// Routes passed to Answer and RequestsTo are relative to this prefix.
constexpr std::string_view kApiPrefix = "/public/api/";

}  // namespace

struct ScriptedHttpServer::State {
    httplib::Server server;
    std::thread thread;
    int port = -1;
    mutable std::mutex mutex;
    std::condition_variable stopping;
    bool stopRequested = false;
    std::map<std::string, ScriptedReply> replies;  // by route
    std::vector<RecordedRequest> requests;

    void Handle(const httplib::Request& request, httplib::Response& response) {
        ScriptedReply reply{"no such path", 404, 0};
        {
            std::unique_lock lock(mutex);
            RecordedRequest recorded{request.method, request.target, request.path, {}, request.body};
            for (const auto& [name, value] : request.headers) recorded.headers[name] = value;
            requests.push_back(std::move(recorded));
            std::size_t best = 0;
            for (const auto& [route, scripted] : replies) {
                const std::string full = std::string(kApiPrefix) + route;
                if (request.path.starts_with(full) && full.size() >= best) {
                    best = full.size();
                    reply = scripted;
                }
            }
            if (reply.delayMs > 0)
                stopping.wait_for(lock, std::chrono::milliseconds(reply.delayMs),
                                  [this] { return stopRequested; });
        }
        response.status = reply.status;
        for (const auto& [name, value] : reply.headers) response.set_header(name, value);
        response.set_content(reply.body, "text/plain");
    }
};

ScriptedHttpServer::ScriptedHttpServer() : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.server.set_tcp_nodelay(true);
    s.server.set_keep_alive_max_count(100);
    // A client that keeps its connection open must not hold the stop up for long.
    s.server.set_keep_alive_timeout(1);
    const auto handler = [&s](const httplib::Request& request, httplib::Response& response) {
        s.Handle(request, response);
    };
    // The pattern takes any path, so requests without a scripted reply are recorded too.
    s.server.Get(".*", handler);
    s.server.Post(".*", handler);
    // Binding here, before the thread starts, makes the port known at once. The wait below returns
    // only when the server runs, so that stop() has a running server to end.
    s.port = s.server.bind_to_any_port("127.0.0.1");
    if (s.port > 0) s.thread = std::thread([&s] { s.server.listen_after_bind(); });
    while (s.port > 0 && !s.server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

ScriptedHttpServer::~ScriptedHttpServer() {
    {
        // Setting the flag under the mutex keeps a delayed handler from missing the wake-up
        // between its check and its sleep. The join must come before `state_` is destroyed, since
        // the thread uses it.
        std::lock_guard lock(state_->mutex);
        state_->stopRequested = true;
    }
    state_->stopping.notify_all();
    state_->server.stop();
    if (state_->thread.joinable()) state_->thread.join();
}

bool ScriptedHttpServer::Running() const {
    return state_->port > 0;
}

std::string ScriptedHttpServer::Address() const {
    return "http://127.0.0.1:" + std::to_string(state_->port);
}

void ScriptedHttpServer::Answer(std::string route, ScriptedReply reply) {
    std::lock_guard lock(state_->mutex);
    // A second reply for the same route replaces the first.
    state_->replies[std::move(route)] = std::move(reply);
}

void ScriptedHttpServer::Clear() {
    std::lock_guard lock(state_->mutex);
    state_->replies.clear();
    state_->requests.clear();
}

std::vector<RecordedRequest> ScriptedHttpServer::Requests() const {
    std::lock_guard lock(state_->mutex);
    return state_->requests;
}

std::vector<RecordedRequest> ScriptedHttpServer::RequestsTo(std::string_view route) const {
    const std::string full = std::string(kApiPrefix) + std::string(route);
    std::vector<RecordedRequest> found;
    // Requests() locks the mutex itself, so this method must not hold it. It returns a copy, whose
    // entries can be moved out. Matching is by prefix: "user" also finds "user/cash".
    for (auto& r : Requests())
        if (r.path.starts_with(full)) found.push_back(std::move(r));
    return found;
}

std::string UnusedLoopbackAddress() {
    // A port the system just handed out, closed again without ever listening.
    int port = 0;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd >= 0) {
        // The zeroed port asks the system to choose one, and getsockname reads back which it was.
        // If a call fails, the port in the result stays 0.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
        ::close(fd);
    }
    return "http://127.0.0.1:" + std::to_string(port);
}

}  // namespace velmora::test
