// Requests, their replies and the awaitable.
#include "platform/http/http_request.h"

#include <algorithm>
#include <cctype>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/http/http_client.h"

namespace velmora {
namespace {

// RFC 9110 token characters: what a method or a header name may be made of.
bool IsToken(std::string_view s) {
    static constexpr std::string_view kSymbols = "!#$%&'*+-.^_`|~";
    // The empty check is needed because all_of is true for an empty range.
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               kSymbols.find(ch) != std::string_view::npos;
    });
}

// A line break in a value would let it add headers of its own to the request.
bool IsFieldValue(std::string_view s) {
    return std::none_of(s.begin(), s.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

// Why the request cannot be sent, or empty.
std::string Refusal(const HttpRequest& request) {
    if (!IsToken(request.method())) return "Invalid HTTP method \"" + request.method() + "\"";
    for (const auto& [name, value] : request.headers()) {
        if (!IsToken(name)) return "Invalid request header name \"" + name + "\"";
        if (!IsFieldValue(value)) return "Invalid value of request header \"" + name + "\"";
    }
    return {};
}

}  // namespace

void HttpSend::await_suspend(Routine::Handle h) {
    // `co_await HttpSend{request}` is started here; with `co_await request->Send()` the request
    // has already been started and is only waited for.
    if (request && !request->isStarted()) request->Send();
    // The wait condition holds its own reference, so the request lives as long as the wait does. A
    // null request counts as done and cannot block the routine.
    std::shared_ptr<HttpRequest> awaited = request;
    h.promise().wait =
        RoutineWait{RoutineWait::Kind::Until, 0, [awaited] { return !awaited || awaited->isDone(); }, 0};
}

// Key is private, so outside code has to come through here. That puts every request under a
// shared_ptr, which shared_from_this in Send relies on.
std::shared_ptr<HttpRequest> HttpRequest::Create(std::string method, std::string url,
                                                 const HttpHeaders& headers, std::string body) {
    return std::make_shared<HttpRequest>(Key{}, std::move(method), std::move(url), headers, std::move(body));
}

HttpRequest::HttpRequest(Key, std::string method, std::string url, HttpHeaders headers, std::string body)
    : method_(std::move(method)),
      url_(std::move(url)),
      headers_(std::move(headers)),
      body_(std::move(body)) {}

HttpSend HttpRequest::Send() {
    Engine* engine = Engine::Current();
    return Send(engine ? engine->Get<HttpClient>() : nullptr);
}

HttpSend HttpRequest::Send(HttpClient* client) {
    HttpSend awaitable{shared_from_this()};
    // The exchange claims the request in one step: the first caller sees false and goes on, and
    // later ones get only the awaitable.
    if (started_.exchange(true, std::memory_order_acq_rel)) return awaitable;
    if (std::string refusal = Refusal(*this); !refusal.empty()) {
        Debug::LogError("HTTP " + method_ + " " + url_ + " not sent: " + refusal);
        // Logged before this call, because the text is moved away here.
        Fail(std::move(refusal));
    } else if (!client) {
        Debug::LogError("HTTP " + method_ + " " + url_ +
                        " not sent: no HttpClient is installed in the engine");
        Fail(std::string(kNoClientError));
    } else {
        client->Start(awaitable.request);
    }
    return awaitable;
}

// result_ is written before the release store to done_. A thread that sees isDone() true through
// the acquire load therefore also sees the whole result, without a lock.
void HttpRequest::Complete(Result result) {
    if (done_.load(std::memory_order_acquire)) return;
    result_ = std::move(result);
    done_.store(true, std::memory_order_release);
}

void HttpRequest::Fail(std::string error) {
    Result result;
    // Copied first, since the next line moves the same string out.
    result.errorDetail = error;
    result.error = std::move(error);
    result.networkError = true;
    Complete(std::move(result));
}

// Until done_ is set the worker may be writing result_, so readers get a constant empty result
// instead. Every reply getter goes through here.
const HttpRequest::Result& HttpRequest::Published() const {
    static const Result kPending;
    return isDone() ? result_ : kPending;
}

const std::string& HttpRequest::text() const {
    return Published().text;
}
long HttpRequest::responseCode() const {
    return Published().responseCode;
}
const std::string& HttpRequest::error() const {
    return Published().error;
}
const std::string& HttpRequest::errorDetail() const {
    return Published().errorDetail;
}

std::string HttpRequest::responseHeader(std::string_view name) const {
    std::string key(name);
    // Reply header names are stored in lower case, so only the name asked for is folded:
    // "Content-Type" finds "content-type".
    for (auto& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto& headers = Published().headers;
    const auto it = headers.find(key);
    return it == headers.end() ? std::string() : it->second;
}
bool HttpRequest::isNetworkError() const {
    return Published().networkError;
}
bool HttpRequest::isHttpError() const {
    return Published().httpError;
}

}  // namespace velmora
