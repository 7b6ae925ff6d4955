// The earnings protocol on cpp-httplib.
#include "server/http_server.h"

#include <sys/socket.h>

#include <chrono>

#include <httplib.h>
#include <spdlog/spdlog.h>

#include "server/records.h"

namespace velmora::server {

namespace {

// Longer paths are refused before routing; the longest the game sends is an e-mail address.
constexpr std::size_t kMaxPathBytes = 1024;

// Set when a worker starts on a request and read when it logs it: one worker handles one request
// from its first line to its log line.
thread_local std::chrono::steady_clock::time_point requestStart;
thread_local bool requestTimed = false;

}  // namespace

// The library listens with a backlog of 5: a burst of connections beyond that has its handshakes
// dropped and retried a second later. Listening again on the bound socket widens the queue.
class ListeningServer : public httplib::Server {
  public:
    void WidenBacklog() { ::listen(svr_sock_, SOMAXCONN); }
};

HttpServer::HttpServer(const Api& api, HttpOptions options)
    : api_(api), options_(std::move(options)), server_(std::make_unique<ListeningServer>()) {
    // Without it a small reply waits ~40 ms for the next segment.
    server_->set_tcp_nodelay(true);
    server_->set_keep_alive_max_count(100);
    server_->set_keep_alive_timeout(5);
    server_->set_read_timeout(5);
    server_->set_write_timeout(5);
    server_->set_payload_max_length(kMaxBodyBytes);
    const std::size_t threads = options_.threads ? options_.threads : 1;
    server_->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };

    server_->set_pre_routing_handler([](const httplib::Request& request, httplib::Response& response) {
        requestStart = std::chrono::steady_clock::now();
        requestTimed = true;
        if (request.path.size() <= kMaxPathBytes) return httplib::Server::HandlerResponse::Unhandled;
        response.status = 414;
        response.set_content("the path is too long\n", "text/plain; charset=utf-8");
        return httplib::Server::HandlerResponse::Handled;
    });

    const httplib::Server::Handler handler = [this](const httplib::Request& request,
                                                    httplib::Response& response) {
        const std::string authorization = request.get_header_value("Authorization");
        const ApiResponse reply =
            api_.Handle({request.method, request.path, request.body, authorization, request.remote_addr});
        response.status = reply.status;
        response.set_content(reply.body, std::string(reply.contentType));
        if (!reply.allow.empty()) response.set_header("Allow", std::string(reply.allow));
        for (const auto& [name, value] : reply.headers) response.set_header(name, value);
    };
    // Every path and method goes to the protocol, which knows which it takes; "." would not match
    // a line break that a percent-decoded path may hold.
    const std::string anyPath = R"(/[\s\S]*)";
    server_->Get(anyPath, handler);
    server_->Post(anyPath, handler);
    server_->Put(anyPath, handler);
    server_->Patch(anyPath, handler);
    server_->Delete(anyPath, handler);
    server_->Options(anyPath, handler);

    server_->set_error_handler([](const httplib::Request&, httplib::Response& response) {
        if (response.body.empty()) {
            response.set_content(std::to_string(response.status) + "\n", "text/plain; charset=utf-8");
        }
    });
    server_->set_exception_handler(
        [](const httplib::Request&, httplib::Response& response, std::exception_ptr error) {
            try {
                std::rethrow_exception(std::move(error));
            } catch (const std::exception& e) {
                spdlog::error("request failed: {}", e.what());
            } catch (...) {
                spdlog::error("request failed");
            }
            response.status = 500;
            response.set_content("internal error\n", "text/plain; charset=utf-8");
        });

    server_->set_logger([](const httplib::Request& request, const httplib::Response& response) {
        if (requestTimed) {
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - requestStart)
                    .count();
            spdlog::info("{} {} {} {:.2f} ms", LogSafe(request.method), LoggedPath(request.path),
                         response.status, ms);
        } else {
            spdlog::info("{} {} {} - ms", LogSafe(request.method), LoggedPath(request.path), response.status);
        }
        requestTimed = false;
    });
}

HttpServer::~HttpServer() = default;

int HttpServer::Bind() {
    int port = -1;
    if (options_.port == 0) {
        port = server_->bind_to_any_port(options_.host);
    } else if (server_->bind_to_port(options_.host, options_.port)) {
        port = options_.port;
    }
    if (port > 0) server_->WidenBacklog();
    return port;
}

bool HttpServer::Run() {
    return server_->listen_after_bind();
}

void HttpServer::Stop() {
    server_->stop();
}

}  // namespace velmora::server
