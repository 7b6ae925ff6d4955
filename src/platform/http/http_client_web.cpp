// The HTTP client in the browser: the page's fetch API. Replies arrive between frames on the main
// thread, where the routines read them, so nothing here runs on another thread.
//
// The desktop client's rules, as far as the browser lets them be kept: the connect time-out ends
// a request whose reply has not started, the total time-out the whole transfer; a reply larger
// than the limit is stopped as it streams in; a request with a body or an Authorization header
// follows no redirect to another origin (the browser checks it before it follows: for a request
// to the page's own origin a cross-origin redirect fails as a network error, for a request to
// another origin every redirect is refused, since its target cannot be read before following).
// emscripten's own fetch wrapper sits on XMLHttpRequest, which follows every redirect unasked.
#include <emscripten.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/config.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/http/http_client.h"
#include "platform/http/status_line.h"

namespace {

enum Outcome { kOk = 0, kNetwork = 1, kTimeout = 2, kTooLarge = 3, kRedirect = 4, kAborted = 5 };

// clang-format off
EM_JS(void, velmora_fetch_start, (int id, const char* method, const char* url, const char* headers,
                                  const char* body, int bodySize, int connectMs, int totalMs,
                                  int maxBytes, int guarded), {
    var fetches = Module.velmoraFetches || (Module.velmoraFetches = {});
    var controller = new AbortController();
    var state = {controller: controller, why: 0, timers: []};
    fetches[id] = state;
    var target = UTF8ToString(url);
    var verb = UTF8ToString(method);
    var init = {method: verb, headers: new Headers(), signal: controller.signal, cache: "no-store",
                credentials: "omit"};
    UTF8ToString(headers).split("\n").forEach(function(line) {
        var colon = line.indexOf(":");
        if (colon > 0) init.headers.append(line.substring(0, colon), line.substring(colon + 1));
    });
    if (verb !== "GET" && verb !== "HEAD") init.body = HEAPU8.slice(body, body + bodySize);
    var sameOrigin = false;
    try { sameOrigin = new URL(target, location.href).origin === location.origin; } catch (e) {}
    if (guarded) {
        if (sameOrigin) init.mode = "same-origin"; else init.redirect = "manual";
    }
    function stop(why) { if (!state.why) state.why = why; controller.abort(); }
    var connectTimer = setTimeout(function() { stop(2); }, connectMs);
    state.timers.push(connectTimer, setTimeout(function() { stop(2); }, totalMs));
    function text(s) {
        var bytes = new TextEncoder().encode(s);
        var p = _malloc(bytes.length + 1);
        HEAPU8.set(bytes, p);
        HEAPU8[p + bytes.length] = 0;
        return p;
    }
    function done(status, statusText, headerText, chunks, size, outcome) {
        state.timers.forEach(clearTimeout);
        if (!fetches[id]) return;  // aborted by the game: it has ended the request itself
        delete fetches[id];
        var p = _malloc(size + 1);
        var at = p;
        chunks.forEach(function(c) { HEAPU8.set(c, at); at += c.length; });
        _velmora_fetch_done(id, status, text(statusText), text(headerText), p, size, outcome);
    }
    fetch(target, init).then(async function(response) {
        clearTimeout(connectTimer);
        if (response.type === "opaqueredirect") { stop(4); throw new Error("redirect"); }
        var headerText = "";
        response.headers.forEach(function(value, name) { headerText += name + ": " + value + "\n"; });
        var declared = Number(response.headers.get("content-length") || 0);
        if (declared > maxBytes) { stop(3); throw new Error("large"); }
        var chunks = [];
        var size = 0;
        if (response.body) {
            var reader = response.body.getReader();
            for (;;) {
                var part = await reader.read();
                if (part.done) break;
                size += part.value.length;
                if (size > maxBytes) { stop(3); throw new Error("large"); }
                chunks.push(part.value);
            }
        }
        done(response.status, response.statusText, headerText, chunks, size, 0);
    }).catch(function(e) {
        done(0, "", "", [], 0, state.why || 1);
    });
});

EM_JS(void, velmora_fetch_abort, (int id), {
    var fetches = Module.velmoraFetches || {};
    var state = fetches[id];
    if (!state) return;
    delete fetches[id];
    state.timers.forEach(clearTimeout);
    state.controller.abort();
});
// clang-format on

}  // namespace

namespace velmora {
namespace {

struct FetchWorker;

// The transfers in flight, by the id the page's side knows them by; main thread only.
struct InFlight {
    FetchWorker* worker = nullptr;
    std::shared_ptr<HttpRequest> request;
};
std::unordered_map<int, InFlight>& Transfers() {
    static std::unordered_map<int, InFlight> transfers;
    return transfers;
}
int g_nextId = 1;

HttpRequest::Result Failure(std::string error) {
    HttpRequest::Result r;
    r.errorDetail = error;
    r.error = std::move(error);
    r.networkError = true;
    return r;
}

HttpHeaders ParseHeaders(const std::string& text) {
    HttpHeaders headers;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        const size_t colon = line.find(": ");
        if (colon != std::string::npos) headers[line.substr(0, colon)] = line.substr(colon + 2);
        start = end + 1;
    }
    return headers;
}

// One client's side of the transfers. The reply is published by HttpClient::Worker, which may.
struct FetchWorker {
    const HttpSettings& settings;
    std::atomic<int> active{0};

    explicit FetchWorker(const HttpSettings& s) : settings(s) {}
    virtual ~FetchWorker() = default;
    virtual void Publish(HttpRequest& request, HttpRequest::Result result) = 0;

    void End(HttpRequest& request, HttpRequest::Result result) {
        Publish(request, std::move(result));
        --active;
    }

    // Stops this client's transfers in flight; their requests end with kAbortedError.
    void AbortAll() {
        std::vector<int> mine;
        for (auto& [id, t] : Transfers())
            if (t.worker == this) mine.push_back(id);
        for (int id : mine) {
            velmora_fetch_abort(id);
            auto request = std::move(Transfers()[id].request);
            Transfers().erase(id);
            End(*request, Failure(std::string(HttpClient::kAbortedError)));
        }
    }

    void Queue(std::shared_ptr<HttpRequest> request) {
        ++active;
        const int id = g_nextId++;
        std::string headers;
        for (const auto& [name, value] : request->headers()) headers += name + ":" + value + "\n";
        const bool guarded = !request->body().empty() || request->headers().contains("Authorization");
        HttpRequest& r = *request;
        Transfers()[id] = InFlight{this, std::move(request)};
        velmora_fetch_start(id, r.method().c_str(), r.url().c_str(), headers.c_str(), r.body().data(),
                            static_cast<int>(r.body().size()), static_cast<int>(settings.connectTimeoutMs),
                            static_cast<int>(settings.timeoutMs),
                            static_cast<int>(HttpClient::kMaximumReplyBytes), guarded ? 1 : 0);
    }

    void Finish(HttpRequest& request, long status, const std::string& statusText, std::string headers,
                std::string body, int outcome) {
        HttpRequest::Result result;
        switch (outcome) {
            case kOk:
                break;
            case kTimeout:
                result = Failure("Timeout was reached");
                break;
            case kTooLarge:
                result = Failure(std::string(HttpClient::kReplyTooLargeError));
                result.errorDetail += " (over " + std::to_string(HttpClient::kMaximumReplyBytes) + " bytes)";
                break;
            case kRedirect:
                result = Failure(std::string(HttpClient::kRedirectRefusedError));
                break;
            case kAborted:
                result = Failure(std::string(HttpClient::kAbortedError));
                break;
            default:
                result = Failure("Couldn't connect to server");
                break;
        }
        if (outcome == kOk) {
            result.responseCode = status;
            if (status >= 400) {
                result.error =
                    Http::StatusErrorText("HTTP/1.1 " + std::to_string(status) + " " + statusText, status);
                result.errorDetail = result.error;
                result.httpError = true;
            }
            result.text = std::move(body);
            result.headers = ParseHeaders(headers);
        }
        End(request, std::move(result));
    }
};

}  // namespace

struct HttpClient::Worker final : FetchWorker {
    using FetchWorker::FetchWorker;
    ~Worker() override { AbortAll(); }
    void Publish(HttpRequest& request, HttpRequest::Result result) override {
        request.Complete(std::move(result));
    }
};

HttpClient::HttpClient(HttpSettings settings)
    : settings_(std::move(settings)), worker_(std::make_unique<Worker>(settings_)) {}

HttpClient::~HttpClient() = default;

std::shared_ptr<HttpClient> HttpClient::Install(Engine& engine) {
    auto client = std::make_shared<HttpClient>(HttpSettings::FromConfig(engine.Get<Config>()));
    engine.Provide<HttpClient>(client);
    return client;
}

void HttpClient::Start(std::shared_ptr<HttpRequest> request) {
    if (request) worker_->Queue(std::move(request));
}

int HttpClient::ActiveCount() const {
    return worker_->active.load();
}

}  // namespace velmora

// Called by the page's side when a transfer has ended; takes the buffers it was handed.
extern "C" EMSCRIPTEN_KEEPALIVE void velmora_fetch_done(int id, int status, char* statusText, char* headers,
                                                        char* body, int size, int outcome) {
    const std::unique_ptr<char, decltype(&std::free)> ownStatus(statusText, &std::free);
    const std::unique_ptr<char, decltype(&std::free)> ownHeaders(headers, &std::free);
    const std::unique_ptr<char, decltype(&std::free)> ownBody(body, &std::free);
    auto& transfers = velmora::Transfers();
    const auto it = transfers.find(id);
    if (it == transfers.end()) return;
    velmora::InFlight t = std::move(it->second);
    transfers.erase(it);
    t.worker->Finish(*t.request, status, statusText, headers, std::string(body, static_cast<size_t>(size)),
                     outcome);
}
