// A plain TCP connection to the server under test, for what no HTTP client does: bytes that drip,
// lines that never end, connections left idle, from a chosen loopback address.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace velmora::server::test {

class RawConnection {
  public:
    // Connects to 127.0.0.1:port from `source` (any 127.x.y.z address works on loopback).
    explicit RawConnection(int port, const std::string& source = "127.0.0.1");
    ~RawConnection();
    RawConnection(RawConnection&& other) noexcept;
    RawConnection& operator=(RawConnection&& other) noexcept;
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool Connected() const { return fd_ >= 0; }
    // False once the server has stopped taking bytes (it closed or reset the connection), or when
    // `bytes` could not all be sent within `within`.
    bool Send(const std::string& bytes, std::chrono::milliseconds within = std::chrono::milliseconds(2000));
    // What arrives until one whole reply (header block and Content-Length body) is in, the server
    // hangs up, or `within` passes.
    std::string ReadReply(std::chrono::milliseconds within = std::chrono::milliseconds(2000));
    // True when the server closes (or resets) the connection within `within`; bytes that arrive
    // before are dropped.
    bool ClosedByServer(std::chrono::milliseconds within);

  private:
    int fd_ = -1;
    std::string pending_;
};

// A request as the game sends it, Host and Content-Length included.
std::string HttpRequest(const std::string& method, const std::string& path, const std::string& body = {},
                        const std::string& extraHeaders = {});

// The status of a raw reply ("HTTP/1.1 200 OK..." gives 200), -1 when there is none.
int ReplyStatus(const std::string& reply);

}  // namespace velmora::server::test
