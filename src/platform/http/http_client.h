// The engine's HTTP service: sends requests with libcurl on one worker thread.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "platform/http/http_request.h"
#include "platform/http/http_settings.h"

namespace velmora {

class Engine;

// Installed with engine.Provide<HttpClient>; requests find it through the current engine. The
// worker runs libcurl only: it fills in replies and never calls game code, which reads them on
// the main thread when its routine resumes. Transfers run side by side, reusing connections.
// Only http and https are spoken; certificates and host names are verified; redirects are
// followed (at most kMaximumRedirects, never from https down to http, and for a request with a
// body or an Authorization header never to another host).
class HttpClient {
  public:
    static constexpr std::string_view kAbortedError = "Request aborted";
    static constexpr std::string_view kReplyTooLargeError = "Reply too large";
    // A request with a body or an Authorization header was redirected to another host.
    static constexpr std::string_view kRedirectRefusedError = "Redirect to another host refused";
    static constexpr std::string_view kNotRunningError = "The HTTP client could not start";
    static constexpr std::size_t kMaximumReplyBytes = std::size_t{16} << 20;
    static constexpr long kMaximumRedirects = 8;

    explicit HttpClient(HttpSettings settings = {});
    // Aborts the transfers that have not ended (their requests end with kAbortedError) and joins
    // the worker; it does not wait for slow servers.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // A client with the settings of the engine's Config service (defaults without one),
    // installed as the engine's HttpClient.
    static std::shared_ptr<HttpClient> Install(Engine& engine);

    const HttpSettings& settings() const { return settings_; }
    // Transfers handed over that have not ended yet.
    int ActiveCount() const;

  private:
    friend class HttpRequest;
    struct Worker;

    // Hands the request's transfer to the worker; HttpRequest::Send makes sure it happens once.
    void Start(std::shared_ptr<HttpRequest> request);

    const HttpSettings settings_;
    std::unique_ptr<Worker> worker_;
};

}  // namespace velmora
