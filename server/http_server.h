// The earnings protocol served over HTTP: limits, worker threads, one log line per request.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "server/api.h"

namespace velmora::server {

class ListeningServer;

struct HttpOptions {
    std::string host = "127.0.0.1";
    int port = 8088;  // 0: any free port
    // Each open keep-alive connection holds one worker while it lasts.
    std::size_t threads = 16;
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
    // Callable from any thread; requests being handled are finished first.
    void Stop();

  private:
    const Api& api_;
    HttpOptions options_;
    std::unique_ptr<ListeningServer> server_;
};

}  // namespace velmora::server
