// The earnings protocol on Boost.Beast over Boost.Asio. A few threads run every connection's
// reads and writes; the protocol's database work runs on a pool of its own, so a connection that
// waits for a client or idles between requests costs a socket and a small buffer, never a thread.
#include "server/http_server.h"

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include <spdlog/spdlog.h>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "server/records.h"
#include "server/sql.h"

namespace velmora::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Steady = std::chrono::steady_clock;

namespace {

// Longer paths are refused before routing; the longest the game sends is an e-mail address.
constexpr std::size_t kMaxPathBytes = 1024;
// The request line and every header together; the game sends a few hundred bytes.
constexpr std::size_t kMaxHeaderBytes = 8192;
// What one connection may hold unread: a header block, a body and the start of the next request.
constexpr std::size_t kMaxBufferedBytes = kMaxHeaderBytes + kMaxBodyBytes + 4096;
// A reply that the client does not take within this time is dropped with its connection.
constexpr auto kWriteTimeout = std::chrono::seconds(5);
// From a request read whole to the end of its database work, however long it waited for a worker:
// a stuck database is answered 503 within 2 s.
constexpr auto kAnswerWithin = std::chrono::milliseconds(1700);
// Threads that run the connections: parsing and writing are quick, so a few serve thousands.
std::size_t IoThreads() {
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
}

// "%41" becomes "A"; a "%" that is not followed by two hex digits stays as it is.
std::string DecodePath(std::string_view text) {
    const auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string path;
    path.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hex(text[i + 1]);
            const int low = hex(text[i + 2]);
            if (high >= 0 && low >= 0) {
                path += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        path += text[i];
    }
    return path;
}

std::string AddressText(const asio::ip::address& address) {
    if (address.is_v6() && address.to_v6().is_v4_mapped()) {
        return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6()).to_string();
    }
    return address.to_string();
}

// The rightmost address of an X-Forwarded-For value: the one the trusted proxy itself added.
std::optional<std::string> ForwardedClient(std::string_view header) {
    const std::size_t comma = header.rfind(',');
    std::string_view last = comma == std::string_view::npos ? header : header.substr(comma + 1);
    while (!last.empty() && (last.front() == ' ' || last.front() == '\t')) last.remove_prefix(1);
    while (!last.empty() && (last.back() == ' ' || last.back() == '\t')) last.remove_suffix(1);
    boost::system::error_code error;
    const auto address = asio::ip::make_address(std::string(last), error);
    if (error) return std::nullopt;
    return AddressText(address);
}

// The header in which a trusted proxy sends the key that proves it is the proxy.
constexpr std::string_view kProxyKeyHeader = "X-Proxy-Key";

ApiResponse PlainReply(int status, std::string_view text) {
    return ApiResponse{status, std::string(text) + "\n", "text/plain; charset=utf-8", {}, {}};
}

std::int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now().time_since_epoch()).count();
}

// Descriptors the process needs besides its connections: the listening socket, the logs, the
// mail, and the database connections (a SQLite connection holds its file, its log and its index).
std::size_t ReservedDescriptors(std::size_t threads) {
    return 3 * threads + 64;
}

// The connection limits cut down to the descriptors the process may open, so that the limits, not
// the system, decide who is refused: a quarter of them at most from one address.
struct ConnectionLimits {
    std::size_t descriptors = 0;
    std::size_t total = 0;
    std::size_t perAddress = 0;
};

ConnectionLimits FitToDescriptors(const HttpOptions& options) {
    rlimit files{};
    std::size_t descriptors = 1 << 20;
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY)
        descriptors = static_cast<std::size_t>(files.rlim_cur);
    const std::size_t reserved = ReservedDescriptors(options.threads);
    const std::size_t room = descriptors > reserved + 16 ? descriptors - reserved : 16;
    ConnectionLimits limits;
    limits.descriptors = descriptors;
    limits.total = std::min(options.maxConnections, room);
    limits.perAddress =
        std::min(options.maxConnectionsPerAddress, std::max<std::size_t>(1, limits.total / 4));
    return limits;
}

// The only transfer coding a request may use; any other (or a list of them) is not understood.
bool IsChunkedOnly(std::string_view coding) {
    while (!coding.empty() && (coding.front() == ' ' || coding.front() == '\t')) coding.remove_prefix(1);
    while (!coding.empty() && (coding.back() == ' ' || coding.back() == '\t')) coding.remove_suffix(1);
    return beast::iequals(coding, "chunked");
}

}  // namespace

class Connection;

class HttpServer::Impl {
  public:
    Impl(const Api& api, HttpOptions options)
        : api_(api),
          options_(std::move(options)),
          trusted_(options_.trustedProxies.begin(), options_.trustedProxies.end()),
          limits_(FitToDescriptors(options_)),
          workers_(options_.threads ? options_.threads : 1),
          acceptor_(asio::make_strand(io_)),
          graceTimer_(acceptor_.get_executor()) {
        spdlog::info("{} file descriptors: at most {} connections at once, {} from one address",
                     limits_.descriptors, limits_.total, limits_.perAddress);
    }

    ~Impl() { workers_.join(); }

    int Bind() {
        boost::system::error_code error;
        const auto address = asio::ip::make_address(options_.host, error);
        if (error) return -1;
        const tcp::endpoint endpoint(address, static_cast<unsigned short>(options_.port));
        acceptor_.open(endpoint.protocol(), error);
        if (!error) acceptor_.set_option(asio::socket_base::reuse_address(true), error);
        if (!error) acceptor_.bind(endpoint, error);
        if (!error) acceptor_.listen(asio::socket_base::max_listen_connections, error);
        if (error) return -1;
        return acceptor_.local_endpoint().port();
    }

    bool Run() {
        if (!acceptor_.is_open()) return false;
        asio::dispatch(acceptor_.get_executor(), [this] {
            if (stopping_) {
                acceptor_.close();
                return;
            }
            Accept();
        });
        std::vector<std::thread> threads;
        for (std::size_t i = 1; i < IoThreads(); ++i) threads.emplace_back([this] { io_.run(); });
        io_.run();
        for (auto& thread : threads) thread.join();
        loopEnded_ = true;
        // Database work still under way has nobody left to answer; it ends on its own time limit.
        workers_.join();
        return true;
    }

    void Stop() {
        asio::dispatch(acceptor_.get_executor(), [this] {
            if (stopping_) return;
            stopping_ = true;
            boost::system::error_code ignored;
            acceptor_.close(ignored);
            retryTimer_.reset();
            for (const auto& weak : Connections()) {
                if (auto connection = weak.lock()) ShutDown(connection);
            }
            graceTimer_.expires_after(options_.stopGrace);
            graceTimer_.async_wait([this](const boost::system::error_code& error) {
                if (!error) io_.stop();
            });
            // The timer keeps the loop alive; once every connection has gone it is not needed.
            CancelGraceWhenIdle();
        });
    }

    bool Stopping() const { return stopping_; }
    std::size_t Open() {
        std::lock_guard lock(mutex_);
        return open_.size();
    }
    const Api& Protocol() const { return api_; }
    const HttpOptions& Options() const { return options_; }
    asio::thread_pool& Workers() { return workers_; }
    bool Trusted(const std::string& peer) const { return trusted_.contains(peer); }
    // With a key set, a trusted proxy proves itself by it: any local process can connect from the
    // proxy's address, but only the proxy knows the key. Compared in constant time.
    bool ProxyKeyMatches(std::string_view given) const {
        const std::string& key = options_.trustedProxyKey;
        if (key.empty()) return true;
        unsigned char differs = given.size() == key.size() ? 0 : 1;
        for (std::size_t i = 0; i < key.size(); ++i)
            differs |= static_cast<unsigned char>(key[i] ^ (i < given.size() ? given[i] : 0));
        return differs == 0;
    }

    // Called by a closing connection from its own thread.
    void Release(Connection* connection, const std::string& peer, bool counted) {
        std::lock_guard lock(mutex_);
        open_.erase(connection);
        if (counted) {
            auto it = perAddress_.find(peer);
            if (it != perAddress_.end() && --it->second == 0) perAddress_.erase(it);
        }
        if (stopping_ && open_.empty() && !loopEnded_) {
            asio::post(acceptor_.get_executor(), [this] { CancelGraceWhenIdle(); });
        }
    }

  private:
    void Accept();
    void ShutDown(const std::shared_ptr<Connection>& connection);
    // When descriptors run low: the connections idle the longest (waiting for a first request or
    // between two) are closed, so that a crowd that sends nothing cannot keep others out.
    // True when room is coming: connections are being closed.
    bool ShedIdle(bool urgent = false);

    std::vector<std::weak_ptr<Connection>> Connections() {
        std::lock_guard lock(mutex_);
        std::vector<std::weak_ptr<Connection>> all;
        all.reserve(open_.size());
        for (const auto& [pointer, weak] : open_) all.push_back(weak);
        return all;
    }

    void CancelGraceWhenIdle() {
        std::lock_guard lock(mutex_);
        if (open_.empty()) graceTimer_.cancel();
    }

    // Refusals under attack would flood the log: one line per kind every ten seconds at most.
    void LogRefusal(std::atomic<std::int64_t>& lastMs, const std::string& text) {
        const std::int64_t now =
            std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now().time_since_epoch()).count();
        std::int64_t last = lastMs.load();
        if (now - last < 10'000 && last != 0) return;
        if (lastMs.compare_exchange_strong(last, now)) spdlog::warn("{}", text);
    }

    const Api& api_;
    const HttpOptions options_;
    const std::unordered_set<std::string> trusted_;
    const ConnectionLimits limits_;
    asio::thread_pool workers_;

    std::mutex mutex_;
    std::unordered_map<Connection*, std::weak_ptr<Connection>> open_;
    std::unordered_map<std::string, std::size_t> perAddress_;
    std::atomic<std::int64_t> lastAddressRefusalMs_{0};
    std::atomic<std::int64_t> lastTotalRefusalMs_{0};
    std::atomic<std::int64_t> lastAcceptFailureMs_{0};
    std::atomic<std::int64_t> lastShedMs_{0};
    std::atomic<std::int64_t> lastShedLogMs_{0};
    std::atomic<std::size_t> shedPending_{0};
    std::atomic<bool> stopping_{false};
    std::atomic<bool> loopEnded_{false};

    // Destroyed before the members above, with every handler still queued on it.
    asio::io_context io_{static_cast<int>(IoThreads())};
    tcp::acceptor acceptor_;
    asio::steady_timer graceTimer_;
    std::optional<asio::steady_timer> retryTimer_;
};

// One client connection: reads a request within its limits, hands it to the protocol on a worker,
// writes the reply, and waits for the next one.
class Connection : public std::enable_shared_from_this<Connection> {
  public:
    Connection(HttpServer::Impl& server, tcp::socket socket, std::string peer, bool counted)
        : server_(server),
          stream_(std::move(socket)),
          deadline_(stream_.get_executor()),
          buffer_(kMaxBufferedBytes),
          peer_(std::move(peer)),
          counted_(counted),
          trustedPeer_(server.Trusted(peer_)) {}

    ~Connection() { server_.Release(this, peer_, counted_); }

    void Start() { WaitForRequest(); }
    auto Executor() { return stream_.get_executor(); }

    // On the connection's strand: a connection waiting for a request closes now; one whose request
    // is being handled answers it first and closes after the reply.
    void ShutDown() {
        if (state_ == State::Idle || state_ == State::Reading) Close();
    }
    // On the connection's strand: closes it if it still waits for a request.
    void ShedIfIdle() {
        if (state_ == State::Idle) Close();
    }
    // Since when the connection has waited for a request (steady milliseconds), 0 while it does
    // not; read from other threads.
    std::int64_t IdleSinceMs() const { return idleSinceMs_.load(std::memory_order_relaxed); }

  private:
    enum class State { Idle, Reading, Handling, Writing, Closed };

    void WaitForRequest() {
        if (server_.Stopping()) return Close();
        parser_.emplace();
        parser_->header_limit(kMaxHeaderBytes);
        parser_->body_limit(kMaxBodyBytes);
        if (buffer_.size() > 0) return ReadHeader();
        state_ = State::Idle;
        idleSinceMs_ = SteadyMs();
        // A keep-alive connection between requests holds its socket and a small buffer only.
        buffer_.shrink_to_fit();
        // A connection that has sent nothing yet gets no longer than a header would: the idle
        // time is for clients that have been served.
        ArmDeadline(served_ ? server_.Options().idleTimeout : server_.Options().headerTimeout);
        stream_.async_read_some(buffer_.prepare(1024),
                                [self = shared_from_this()](beast::error_code error, std::size_t bytes) {
                                    self->idleSinceMs_ = 0;
                                    self->DisarmDeadline();
                                    self->buffer_.commit(bytes);
                                    if (error || self->state_ == State::Closed) return self->Close();
                                    self->ReadHeader();
                                });
    }

    // A deadline for the read under way. When it passes, the read is cancelled but the socket
    // stays open, so that the 408 that says why can still be written.
    void ArmDeadline(std::chrono::milliseconds after) {
        stream_.expires_never();
        timedOut_ = false;
        const std::uint64_t generation = ++deadlineGeneration_;
        deadline_.expires_after(after);
        deadline_.async_wait([weak = weak_from_this(), generation](const boost::system::error_code& error) {
            const auto self = weak.lock();
            if (error || !self || self->deadlineGeneration_ != generation || self->state_ == State::Closed)
                return;
            self->timedOut_ = true;
            beast::error_code ignored;
            self->stream_.socket().cancel(ignored);
        });
    }
    void DisarmDeadline() {
        ++deadlineGeneration_;
        deadline_.cancel();
    }
    // A read cancelled by its deadline reads as a time-out.
    beast::error_code Classified(beast::error_code error) const {
        if (timedOut_ && error) return beast::error::timeout;
        return error;
    }

    void ReadHeader() {
        state_ = State::Reading;
        // One deadline for the whole header block, however the bytes trickle in.
        ArmDeadline(server_.Options().headerTimeout);
        http::async_read_header(stream_, buffer_, *parser_,
                                [self = shared_from_this()](beast::error_code error, std::size_t) {
                                    self->DisarmDeadline();
                                    self->OnHeader(self->Classified(error));
                                });
    }

    void OnHeader(beast::error_code error) {
        if (state_ == State::Closed) return;
        if (error) return RefuseUnread(error);
        started_ = Steady::now();
        const auto& request = parser_->get();
        method_ = std::string(request.method_string());
        const std::string_view target = request.target();
        path_ = DecodePath(target.substr(0, target.find('?')));
        if (request.version() != 10 && request.version() != 11) {
            return Refuse(PlainReply(400, "HTTP/1.0 or HTTP/1.1 only"));
        }
        // A body framed in a way not understood here cannot be told from the next request.
        const std::string_view coding = request[http::field::transfer_encoding];
        if (request.count(http::field::transfer_encoding) > 0 && !IsChunkedOnly(coding)) {
            return Refuse(PlainReply(501, "this transfer coding is not understood"));
        }
        const bool hasBody = parser_->chunked() || parser_->content_length().value_or(0) > 0;
        if (hasBody && ReadOnlyMethod()) return Refuse(PlainReply(413, "a GET takes no body"));
        if (path_.size() > kMaxPathBytes) return Refuse(PlainReply(414, "the path is too long"));
        if (parser_->is_done()) return Dispatch();
        if (beast::iequals(request[http::field::expect], "100-continue")) {
            auto interim = std::make_shared<http::response<http::empty_body>>(http::status::continue_, 11);
            stream_.expires_after(kWriteTimeout);
            http::async_write(stream_, *interim,
                              [self = shared_from_this(), interim](beast::error_code error, std::size_t) {
                                  if (error || self->state_ == State::Closed) return self->Close();
                                  self->ReadBody();
                              });
            return;
        }
        ReadBody();
    }

    void ReadBody() {
        // One deadline for the whole body.
        ArmDeadline(server_.Options().bodyTimeout);
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code error, std::size_t) {
                             self->DisarmDeadline();
                             error = self->Classified(error);
                             if (self->state_ == State::Closed) return;
                             if (error == http::error::body_limit)
                                 return self->Refuse(PlainReply(413, "the body is larger than 4 KiB"));
                             if (error == beast::error::timeout)
                                 return self->Refuse(PlainReply(408, "the body took too long"));
                             if (error == http::error::end_of_stream || error == asio::error::eof)
                                 return self->Close();
                             if (error) return self->Refuse(PlainReply(400, "malformed body"));
                             self->Dispatch();
                         });
    }

    // A request that could not be read whole: answered when there is something to say, and the
    // connection closed, since what follows in it cannot be trusted to start a request.
    void RefuseUnread(beast::error_code error) {
        started_ = Steady::now();
        method_.clear();
        path_.clear();
        if (parser_->is_header_done()) {
            method_ = std::string(parser_->get().method_string());
            const std::string_view target = parser_->get().target();
            path_ = DecodePath(target.substr(0, target.find('?')));
        }
        if (error == http::error::end_of_stream || error == asio::error::eof ||
            error == asio::error::connection_reset || error == asio::error::operation_aborted) {
            return Close();
        }
        if (error == beast::error::timeout) return Refuse(PlainReply(408, "the request took too long"));
        if (error == http::error::bad_transfer_encoding)
            return Refuse(PlainReply(501, "this transfer coding is not understood"));
        // A Content-Length over the limit is refused as soon as the header names it.
        if (error == http::error::body_limit) {
            return Refuse(
                PlainReply(413, ReadOnlyMethod() ? "a GET takes no body" : "the body is larger than 4 KiB"));
        }
        if (error == http::error::header_limit || error == http::error::buffer_overflow) {
            // A request line that never ended is a path too long; otherwise the headers are. The
            // parser takes the request line out of the buffer once it has ended.
            if (parser_->get().target().empty())
                return Refuse(PlainReply(414, "the request line is too long"));
            return Refuse(PlainReply(431, "the header block is larger than 8 KiB"));
        }
        Refuse(PlainReply(400, "malformed request"));
    }

    bool ReadOnlyMethod() const { return method_ == "GET" || method_ == "HEAD"; }

    void Dispatch() {
        state_ = State::Handling;
        served_ = true;
        keepAlive_ = parser_->get().keep_alive();
        asio::post(server_.Workers(), [self = shared_from_this(), answerBy = Steady::now() + kAnswerWithin] {
            // Behind a stuck database the queue grows while each request waits out its time limit:
            // the time spent in the queue counts against the database's.
            const sql::RequestDeadline deadline(answerBy);
            const auto& request = self->parser_->get();
            const std::string_view authorization = request[http::field::authorization];
            std::string client = self->peer_;
            if (self->trustedPeer_ && self->server_.ProxyKeyMatches(request[kProxyKeyHeader])) {
                if (auto forwarded = ForwardedClient(request["X-Forwarded-For"]))
                    client = std::move(*forwarded);
            }
            self->client_ = client;
            ApiResponse reply;
            try {
                reply = self->server_.Protocol().Handle(
                    {self->method_, self->path_, request.body(), authorization, client});
            } catch (const std::exception& e) {
                spdlog::error("request failed: {}", e.what());
                reply = PlainReply(500, "internal error");
            }
            asio::post(self->stream_.get_executor(),
                       [self, reply = std::move(reply)]() mutable { self->Respond(std::move(reply)); });
        });
    }

    void Refuse(ApiResponse reply) {
        keepAlive_ = false;
        Respond(std::move(reply));
    }

    void Respond(ApiResponse reply) {
        if (state_ == State::Closed) return;
        state_ = State::Writing;
        const bool keepAlive = keepAlive_ && !server_.Stopping();
        const unsigned version = parser_ && parser_->is_header_done() ? parser_->get().version() : 11;
        auto response = std::make_shared<http::response<http::string_body>>(
            static_cast<http::status>(reply.status), version == 10 ? 10 : 11);
        response->set(http::field::content_type, reply.contentType);
        if (!reply.allow.empty()) response->set(http::field::allow, reply.allow);
        for (const auto& [name, value] : reply.headers) response->set(name, value);
        response->keep_alive(keepAlive);
        response->body() = std::move(reply.body);
        response->prepare_payload();
        // A HEAD is told the length of the reply it did not get.
        if (method_ == "HEAD") response->body().clear();

        const double ms = std::chrono::duration<double, std::milli>(Steady::now() - started_).count();
        // The client as the limits count it, and the account the request named.
        spdlog::info("{} {} {} {:.2f} ms client {} account {}", method_.empty() ? "-" : LogSafe(method_),
                     path_.empty() ? "-" : LoggedPath(path_), reply.status, ms,
                     LogSafe(client_.empty() ? peer_ : client_), reply.account);

        stream_.expires_after(kWriteTimeout);
        http::async_write(
            stream_, *response,
            [self = shared_from_this(), response, keepAlive](beast::error_code error, std::size_t) {
                if (error || self->state_ == State::Closed) return self->Close();
                if (!keepAlive) return self->CloseAfterReply();
                self->WaitForRequest();
            });
    }

    void Close() {
        if (state_ == State::Closed) return;
        state_ = State::Closed;
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
        stream_.close();
    }

    // After a reply that ends the connection: what the client still sends is read and dropped for
    // a moment, since closing on unread bytes resets the connection and can destroy the reply
    // before the client has read it.
    void CloseAfterReply() {
        if (state_ == State::Closed) return;
        state_ = State::Closed;
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.expires_after(std::chrono::seconds(1));
        buffer_.clear();
        Drain(0);
    }

    void Drain(std::size_t drained) {
        constexpr std::size_t kMaxDrainedBytes = 256 * 1024;
        buffer_.clear();
        stream_.async_read_some(buffer_.prepare(4096), [self = shared_from_this(), drained](
                                                           beast::error_code error, std::size_t bytes) {
            if (error || drained + bytes > kMaxDrainedBytes) {
                self->stream_.close();
                return;
            }
            self->Drain(drained + bytes);
        });
    }

    HttpServer::Impl& server_;
    beast::tcp_stream stream_;
    asio::steady_timer deadline_;
    std::uint64_t deadlineGeneration_ = 0;
    bool timedOut_ = false;
    bool served_ = false;  // a request has been read whole on this connection
    std::atomic<std::int64_t> idleSinceMs_{0};
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    const std::string peer_;
    const bool counted_;
    const bool trustedPeer_;
    State state_ = State::Idle;
    bool keepAlive_ = false;
    std::string method_;
    std::string path_;
    std::string client_;  // as the protocol saw it: the forwarded address behind a trusted proxy
    Steady::time_point started_;
};

void HttpServer::Impl::Accept() {
    acceptor_.async_accept(asio::make_strand(io_), [this](beast::error_code error, tcp::socket socket) {
        if (stopping_) return;
        if (error) {
            // Out of file descriptors, most likely: the idle ones make room, and the pending
            // connections wait in the queue meanwhile, rather than the loop spinning on the same
            // failure.
            LogRefusal(lastAcceptFailureMs_, "accepting a connection failed: " + error.message());
            ShedIdle(true);
            retryTimer_.emplace(acceptor_.get_executor(), std::chrono::milliseconds(50));
            retryTimer_->async_wait([this](const boost::system::error_code& waited) {
                if (!waited && !stopping_) Accept();
            });
            return;
        }
        // Room is made before it runs out: past fifteen sixteenths of the connections allowed, and
        // at once, batch after batch, past all of them.
        bool roomComing = false;
        if (const std::size_t open = Open(); open >= limits_.total - limits_.total / 16)
            roomComing = ShedIdle(open >= limits_.total);
        beast::error_code ignored;
        const auto remote = socket.remote_endpoint(ignored);
        const std::string peer = ignored ? std::string("-") : AddressText(remote.address());
        const bool counted = !Trusted(peer);
        std::string refusal;
        bool overTotal = false;
        {
            std::lock_guard lock(mutex_);
            // Past the limit, idle connections are being shed to make room; a newcomer is still
            // taken in on the descriptors kept in reserve (and when they too run out, it waits in
            // the listening queue until the shed ones have gone). Only when nothing can be shed
            // is it refused.
            if (open_.size() >= limits_.total + limits_.total / 8 && !roomComing) {
                overTotal = true;
                refusal = "connection refused: " + std::to_string(open_.size()) + " connections are open";
            } else if (counted) {
                std::size_t& fromPeer = perAddress_[peer];
                if (fromPeer >= limits_.perAddress) {
                    refusal = "connection from " + LogSafe(peer) +
                              " refused: " + std::to_string(limits_.perAddress) +
                              " connections from one address are open";
                } else {
                    ++fromPeer;
                }
            }
        }
        if (!refusal.empty()) {
            LogRefusal(overTotal ? lastTotalRefusalMs_ : lastAddressRefusalMs_, refusal);
            socket.close(ignored);
        } else {
            socket.set_option(tcp::no_delay(true), ignored);
            auto connection = std::make_shared<Connection>(*this, std::move(socket), peer, counted);
            {
                std::lock_guard lock(mutex_);
                open_.emplace(connection.get(), connection);
            }
            asio::dispatch(connection->Executor(), [connection] { connection->Start(); });
        }
        Accept();
    });
}

bool HttpServer::Impl::ShedIdle(bool urgent) {
    // A sixteenth of the connections allowed each time: every 50 ms at most, or, when urgent, as
    // soon as the previous batch has gone.
    const std::int64_t now = SteadyMs();
    std::int64_t last = lastShedMs_.load();
    const bool due = urgent ? shedPending_.load() == 0 : now - last >= 50;
    if (!due || !lastShedMs_.compare_exchange_strong(last, now)) return shedPending_.load() > 0;
    std::vector<std::pair<std::int64_t, std::shared_ptr<Connection>>> idle;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [pointer, weak] : open_) {
            auto connection = weak.lock();
            if (!connection) continue;
            if (const std::int64_t since = connection->IdleSinceMs())
                idle.emplace_back(since, std::move(connection));
        }
    }
    const std::size_t batch = std::min(idle.size(), std::max<std::size_t>(1, limits_.total / 16));
    std::partial_sort(idle.begin(), idle.begin() + static_cast<std::ptrdiff_t>(batch), idle.end(),
                      [](const auto& a, const auto& b) { return a.first < b.first; });
    shedPending_ += batch;
    for (std::size_t i = 0; i < batch; ++i) {
        auto connection = idle[i].second;
        asio::dispatch(connection->Executor(), [this, connection] {
            connection->ShedIfIdle();
            --shedPending_;
        });
    }
    if (batch > 0) {
        LogRefusal(lastShedLogMs_, "file descriptors running low: closed the " + std::to_string(batch) +
                                       " connections idle the longest");
    }
    return batch > 0;
}

void HttpServer::Impl::ShutDown(const std::shared_ptr<Connection>& connection) {
    asio::dispatch(connection->Executor(), [connection] { connection->ShutDown(); });
}

HttpServer::HttpServer(const Api& api, HttpOptions options)
    : impl_(std::make_unique<Impl>(api, std::move(options))) {}

HttpServer::~HttpServer() = default;

int HttpServer::Bind() {
    return impl_->Bind();
}

bool HttpServer::Run() {
    return impl_->Run();
}

void HttpServer::Stop() {
    impl_->Stop();
}

}  // namespace velmora::server
