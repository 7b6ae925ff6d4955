// The earnings protocol served over HTTP/1.1: an asynchronous server whose every line, header block
// and body is bounded before it is buffered, with time-outs for the whole of a header or a body,
// idle keep-alive connections held without a thread each, and one log line per request.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "server/api.h"

namespace velmora::server {

struct HttpOptions {
    std::string host = "127.0.0.1";
    int port = 8088;  // 0: any free port
    // Threads that run the protocol's database work; the connections themselves need none.
    std::size_t threads = 16;
    // Connections open at once from one peer address; further ones are closed on arrival. Peers
    // in trustedProxies are not counted: the proxy caps its own clients.
    std::size_t maxConnectionsPerAddress = 256;
    // Connections open at once in all (each holds a file descriptor).
    std::size_t maxConnections = 50'000;
    // Peers (addresses as text) whose X-Forwarded-For header names the client; from any other
    // peer the header is ignored, so a client cannot choose the address it is counted under.
    std::vector<std::string> trustedProxies;
    // When not empty, the forwarded client is taken only from a request of a trusted proxy that
    // carries this key in X-Proxy-Key.
    std::string trustedProxyKey;
    // From the first byte of a request to the end of its header block, and for the whole body.
    std::chrono::milliseconds headerTimeout{5000};
    std::chrono::milliseconds bodyTimeout{5000};
    // A keep-alive connection that sends nothing for this long is closed.
    std::chrono::milliseconds idleTimeout{75'000};
    // After a stop, requests being handled get this long to finish; then every connection closes.
    std::chrono::milliseconds stopGrace{4500};
};

class HttpServer {
  public:
    HttpServer(const Api& api, HttpOptions options);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds the listening socket; the port bound (the system's choice when options.port is 0), or
    // -1 when the address cannot be bound.
    int Bind();
    // Serves until Stop; false when serving could not start.
    bool Run();
    // Callable from any thread, also before Run: stops accepting, closes idle connections at once,
    // lets requests being handled finish and answer, and closes whatever is left after stopGrace.
    void Stop();

    class Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace velmora::server
