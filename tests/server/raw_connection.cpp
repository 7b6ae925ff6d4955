// Raw TCP connections to the server under test.
#include "raw_connection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace velmora::server::test {

namespace {

using Steady = std::chrono::steady_clock;

// Rounds down to whole milliseconds and never goes below 0, because poll takes a negative timeout
// as "wait forever". With 0, poll still reports what is ready at once.
int MsLeft(Steady::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// The length of the first whole reply in `data`, or 0 while it is incomplete.
std::size_t WholeReplyLength(const std::string& data) {
    // The blank line ends the header block. The scan below stops at `end`, so a body that happens
    // to contain "content-length:" is not read as a header.
    const std::size_t end = data.find("\r\n\r\n");
    if (end == std::string::npos) return 0;
    std::size_t length = 0;
    std::size_t at = 0;
    // Each step lands just past a newline, so the name is matched only at the start of a line,
    // ignoring case. The status line is passed over, and without the header the length stays 0.
    while ((at = data.find('\n', at)) != std::string::npos && at < end) {
        ++at;
        static constexpr char kName[] = "content-length:";
        std::size_t i = 0;
        while (kName[i] && at + i < data.size() &&
               std::tolower(static_cast<unsigned char>(data[at + i])) == kName[i])
            ++i;
        if (!kName[i]) length = std::strtoul(data.c_str() + at + i, nullptr, 10);
    }
    // For "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhi", `end` is 34 and the total 34 + 4 + 2 =
    // 40. With 39 bytes in, the result is still 0.
    const std::size_t total = end + 4 + length;
    return data.size() >= total ? total : 0;
}

}  // namespace

RawConnection::RawConnection(int port, const std::string& source) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    if (fd_ < 0) return;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, source.c_str(), &local.sin_addr);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int one = 1;
    // Small writes leave at once instead of being gathered into larger segments, which dripped
    // bytes depend on.
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Binding first fixes the source address the server sees; the local port stays 0, so the
    // system picks a free one.
    if (bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd_);
        fd_ = -1;
        return;
    }
    // Set only after connect, so that connect itself waits for its outcome. From here on, send and
    // recv return at once and poll does the waiting, which lets the deadlines hold.
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
}

RawConnection::~RawConnection() {
    if (fd_ >= 0) close(fd_);
}

RawConnection::RawConnection(RawConnection&& other) noexcept
    : fd_(other.fd_), pending_(std::move(other.pending_)) {
    // Ownership of the descriptor moves over; otherwise both destructors would close it.
    other.fd_ = -1;
}

RawConnection& RawConnection::operator=(RawConnection&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) close(fd_);
        fd_ = other.fd_;
        pending_ = std::move(other.pending_);
        other.fd_ = -1;
    }
    return *this;
}

bool RawConnection::Send(const std::string& bytes, std::chrono::milliseconds within) {
    if (fd_ < 0) return false;
    const auto deadline = Steady::now() + within;
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; the default
        // SIGPIPE would end the whole test process.
        const ssize_t n = send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
        pollfd writable{fd_, POLLOUT, 0};
        if (MsLeft(deadline) == 0 || poll(&writable, 1, MsLeft(deadline)) <= 0) return false;
        // poll reports these two even though only POLLOUT was asked for.
        if (writable.revents & (POLLERR | POLLHUP)) return false;
    }
    return true;
}

std::string RawConnection::ReadReply(std::chrono::milliseconds within) {
    const auto deadline = Steady::now() + within;
    char buffer[4096];
    while (fd_ >= 0) {
        // Checked before waiting, so a second reply that came in with the first is returned
        // without touching the socket. Surplus bytes stay in `pending_` for the next call.
        if (const std::size_t length = WholeReplyLength(pending_)) {
            std::string reply = pending_.substr(0, length);
            pending_.erase(0, length);
            return reply;
        }
        pollfd readable{fd_, POLLIN, 0};
        if (poll(&readable, 1, MsLeft(deadline)) <= 0) break;
        const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        pending_.append(buffer, static_cast<std::size_t>(n));
    }
    // Hands over the unfinished bytes, possibly none, and leaves `pending_` empty so they cannot
    // run into a later reply.
    std::string partial;
    partial.swap(pending_);
    return partial;
}

bool RawConnection::ClosedByServer(std::chrono::milliseconds within) {
    const auto deadline = Steady::now() + within;
    char buffer[4096];
    while (fd_ >= 0) {
        pollfd readable{fd_, POLLIN, 0};
        const int ready = poll(&readable, 1, MsLeft(deadline));
        if (ready <= 0) return false;
        const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
        if (n == 0) return true;
        // A reset counts as closed, while a recv that merely had nothing to give goes back to
        // poll.
        if (n < 0 && errno != EAGAIN && errno != EINTR) return true;
    }
    return false;
}

std::string HttpRequest(const std::string& method, const std::string& path, const std::string& body,
                        const std::string& extraHeaders) {
    std::string request = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders;
    // A POST without a body still states a length of 0. `extraHeaders` goes in as it is, so each
    // of its lines must bring its own "\r\n".
    if (!body.empty() || method == "POST")
        request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return request + "\r\n" + body;
}

int ReplyStatus(const std::string& reply) {
    if (!reply.starts_with("HTTP/1.")) return -1;
    return std::atoi(reply.c_str() + 9);
}

}  // namespace velmora::server::test
