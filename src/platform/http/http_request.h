// One HTTP request and, once its transfer has ended, its reply; awaited by a routine.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/routine.h"

namespace velmora {

class HttpClient;
class HttpRequest;

using HttpHeaders = std::map<std::string, std::string>;

// `co_await request->Send()` (or `co_await HttpSend{request}`) in a Routine: starts the request if
// it has not been started and resumes the routine in the first routine phase after the transfer
// has ended; never inside the co_await itself, even for a request that failed at once.
struct HttpSend {
    std::shared_ptr<HttpRequest> request;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};

// Shared between the game and the client's worker, so that a transfer outlives a routine or
// scene that dropped its request. The request itself (method, URL, headers, body) is fixed at
// creation; the reply fields are written once by the worker and read on the main thread.
class HttpRequest : public std::enable_shared_from_this<HttpRequest> {
    struct Key {
        explicit Key() = default;
    };

  public:
    static constexpr std::string_view kNoClientError = "No HTTP client is running; the request was not sent";

    // `headers` is copied: later changes to the caller's map do not reach this request.
    // `method` is an HTTP token such as "GET" or "POST"; `body` is sent as bytes, unchanged.
    static std::shared_ptr<HttpRequest> Create(std::string method, std::string url,
                                               const HttpHeaders& headers = {}, std::string body = {});
    HttpRequest(Key, std::string method, std::string url, HttpHeaders headers, std::string body);
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    const std::string& method() const { return method_; }
    const std::string& url() const { return url_; }
    const HttpHeaders& headers() const { return headers_; }
    const std::string& body() const { return body_; }

    // Starts the transfer on the HttpClient of the current engine (or on `client`), once; later
    // calls only give the awaitable. Without a client, or with a header or method that cannot be
    // sent, the request ends at once with an error text. Main thread.
    HttpSend Send();
    HttpSend Send(HttpClient* client);

    bool isStarted() const { return started_.load(std::memory_order_acquire); }
    // True once the transfer has ended, whatever its outcome. The fields below are empty (0)
    // until then.
    bool isDone() const { return done_.load(std::memory_order_acquire); }
    // The reply body as received (also for a status of 400 or above).
    const std::string& text() const;
    // The final reply's status code; 0 when none was received.
    long responseCode() const;
    // Empty on success. libcurl's message for a failed transfer ("Couldn't connect to server",
    // "Timeout was reached"); the status line ("HTTP/1.1 508 Loop Detected") for a status of 400
    // or above; kNoClientError, HttpClient::kAbortedError or a header complaint otherwise.
    const std::string& error() const;
    // libcurl's longer account of a failed transfer ("Operation timed out after 500 milliseconds
    // with 0 bytes received"); for logs. The game reads error(), which never carries such numbers.
    const std::string& errorDetail() const;
    // The transfer did not complete (no connection, time-out, aborted, not sent).
    bool isNetworkError() const;
    // The transfer completed with a status of 400 or above.
    bool isHttpError() const;

    // A header of the final reply, looked up without regard to case; empty when absent.
    std::string responseHeader(std::string_view name) const;

    struct Result {
        std::string text;
        HttpHeaders headers;  // of the final reply, names in lower case
        long responseCode = 0;
        std::string error;
        std::string errorDetail;
        bool networkError = false;
        bool httpError = false;
    };

  private:
    friend class HttpClient;

    // Publishes the reply; called exactly once, by the worker or (for a request that cannot be
    // sent) on the main thread.
    void Complete(Result result);
    void Fail(std::string error);
    const Result& Published() const;

    const std::string method_;
    const std::string url_;
    const HttpHeaders headers_;
    const std::string body_;
    std::atomic<bool> started_{false};
    std::atomic<bool> done_{false};
    Result result_;
};

}  // namespace velmora
