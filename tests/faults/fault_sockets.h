// Plain TCP and HTTP/1.1 messages on 127.0.0.1 for the fault tests' proxy and server helper: one
// message at a time (headers and a Content-Length body), every wait cut into short slices so that
// the caller can give up.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace velmora::test::faultnet {

// A connected socket to 127.0.0.1:port, or -1.
inline int Connect(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

inline bool SendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

// Where the headers end (after the blank line) and how long the body is; nothing while the
// headers are still incomplete.
struct MessageShape {
    std::size_t headerBytes = 0;
    std::size_t bodyBytes = 0;
};

inline bool Shape(const std::string& buffer, MessageShape& shape) {
    const std::size_t end = buffer.find("\r\n\r\n");
    if (end == std::string::npos) return false;
    shape.headerBytes = end + 4;
    shape.bodyBytes = 0;
    std::string lower = buffer.substr(0, end);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    const std::string key = "\r\ncontent-length:";
    if (const std::size_t at = lower.find(key); at != std::string::npos)
        shape.bodyBytes = std::stoul(lower.substr(at + key.size()));
    return true;
}

// Reads one whole message from `fd` into `message`; bytes read past it stay in `buffer` for the
// next one. False when the peer closed first, or `giveUp` said so (asked every 20 ms).
inline bool ReadMessage(int fd, std::string& buffer, std::string& message,
                        const std::function<bool()>& giveUp) {
    MessageShape shape;
    while (!Shape(buffer, shape) || buffer.size() < shape.headerBytes + shape.bodyBytes) {
        if (giveUp && giveUp()) return false;
        pollfd readable{fd, POLLIN, 0};
        if (poll(&readable, 1, 20) <= 0) continue;
        char chunk[4096];
        const ssize_t got = recv(fd, chunk, sizeof chunk, 0);
        if (got <= 0) return false;
        buffer.append(chunk, static_cast<std::size_t>(got));
    }
    message = buffer.substr(0, shape.headerBytes + shape.bodyBytes);
    buffer.erase(0, message.size());
    return true;
}

// Waits until the peer closes `fd` (whatever it sends is dropped), or `giveUp` says so.
inline void DrainUntilClosed(int fd, const std::function<bool()>& giveUp) {
    char chunk[4096];
    while (!giveUp()) {
        pollfd readable{fd, POLLIN, 0};
        if (poll(&readable, 1, 20) <= 0) continue;
        if (recv(fd, chunk, sizeof chunk, 0) <= 0) return;
    }
}

// One request on a fresh connection; the reply's body, empty when there was none.
// The whole reply, status line and headers included; empty when none came.
inline std::string ExchangeWhole(int port, const std::string& method, const std::string& path,
                                 const std::string& body) {
    const int fd = Connect(port);
    if (fd < 0) return {};
    const std::string request =
        method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
        "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
        body;
    std::string buffer, reply;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    const bool answered = SendAll(fd, request) && ReadMessage(fd, buffer, reply, [&] {
                              return std::chrono::steady_clock::now() > deadline;
                          });
    close(fd);
    return answered ? reply : std::string();
}

// The reply's body; empty when none came.
inline std::string Exchange(int port, const std::string& method, const std::string& path,
                            const std::string& body) {
    const std::string reply = ExchangeWhole(port, method, path, body);
    if (reply.empty()) return {};
    return reply.substr(reply.find("\r\n\r\n") + 4);
}

}  // namespace velmora::test::faultnet
