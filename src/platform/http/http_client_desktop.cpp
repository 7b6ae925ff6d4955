// The HTTP worker: one libcurl multi handle driving every transfer on its own thread.
#include "platform/http/http_client.h"

#include <curl/curl.h>

#include <atomic>
#include <cctype>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/config.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/http/status_line.h"

namespace velmora {
namespace {

// libcurl's process-wide set-up, before the first worker starts; never undone, since other
// parts of the process may use libcurl too.
bool GlobalInit() {
    static const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ok;
}

// One transfer in flight: the easy handle and what the reply has brought so far.
struct Transfer {
    std::shared_ptr<HttpRequest> request;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    std::string body;
    std::string statusLine;    // of the last reply, after redirects and interim replies
    HttpHeaders replyHeaders;  // of the last reply, names in lower case
    // A request with a body or a token follows redirects on its own host only: another host
    // would be handed the body and the token, and its figures taken as the account's.
    bool sameHostRedirectsOnly = false;
    std::string location;  // where the current reply points, when it redirects
    std::string origin;    // scheme, host and port of the request's own URL
    bool redirectRefused = false;
    bool tooLarge = false;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    Transfer() = default;
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);
        curl_slist_free_all(headerList);
    }
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (t.body.size() + n > HttpClient::kMaximumReplyBytes) {
        t.tooLarge = true;
        return 0;  // ends the transfer with a write error
    }
    t.body.append(data, n);
    return n;
}

// "scheme://host:port" of `url` resolved against `base`; empty when it does not parse.
std::string OriginOf(const std::string& base, const std::string& url) {
    CURLU* parsed = curl_url();
    std::string origin;
    if (parsed && curl_url_set(parsed, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
        curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        char* scheme = nullptr;
        char* host = nullptr;
        char* port = nullptr;
        if (curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
            curl_url_get(parsed, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
            origin = std::string(scheme) + "://" + host + ":" + port;
            for (auto& c : origin) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        curl_free(scheme);
        curl_free(host);
        curl_free(port);
    }
    curl_url_cleanup(parsed);
    return origin;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' '))
        text.remove_suffix(1);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    return text;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const size_t n = size * count;
    const std::string_view line(data, n);
    if (line.substr(0, 5) == "HTTP/") {
        t.statusLine.assign(Trimmed(line));
        t.replyHeaders.clear();
        t.location.clear();
        return n;
    }
    const std::size_t colon = line.find(':');
    if (colon != std::string_view::npos) {
        std::string name(line.substr(0, colon));
        for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const std::string value(Trimmed(line.substr(colon + 1)));
        if (name == "location") t.location = value;
        t.replyHeaders[name] = value;
        return n;
    }
    // The blank line that ends a reply's headers: libcurl follows a redirect only after it.
    if (Trimmed(line).empty() && t.sameHostRedirectsOnly && !t.location.empty()) {
        long code = 0;
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &code);
        char* current = nullptr;
        curl_easy_getinfo(t.easy, CURLINFO_EFFECTIVE_URL, &current);
        if (code >= 300 && code < 400 && OriginOf(current ? current : t.origin, t.location) != t.origin) {
            t.redirectRefused = true;
            return 0;  // ends the transfer before anything goes to the other host
        }
    }
    return n;
}

}  // namespace

struct HttpClient::Worker {
    const HttpSettings& settings;
    CURLM* multi = nullptr;
    std::mutex mutex;
    std::vector<std::shared_ptr<HttpRequest>> queued;  // guarded by mutex
    bool stopping = false;                             // guarded by mutex
    std::atomic<int> active{0};
    std::thread thread;

    explicit Worker(const HttpSettings& s) : settings(s) {
        if (GlobalInit()) multi = curl_multi_init();
        if (!multi) {
            Debug::LogError("HTTP client: libcurl could not be initialised; every request will fail");
            return;
        }
        thread = std::thread([this] { Run(); });
    }

    ~Worker() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        if (multi) curl_multi_wakeup(multi);
        if (thread.joinable()) thread.join();
        if (multi) curl_multi_cleanup(multi);
    }

    void Queue(std::shared_ptr<HttpRequest> request) {
        ++active;
        {
            std::lock_guard lock(mutex);
            if (multi && !stopping) {
                queued.push_back(std::move(request));
                request = nullptr;
            }
        }
        if (request) {
            End(*request, Failure(multi ? std::string(kAbortedError) : std::string(kNotRunningError)));
            return;
        }
        curl_multi_wakeup(multi);
    }

    void End(HttpRequest& request, HttpRequest::Result result) {
        request.Complete(std::move(result));
        --active;
    }

    static HttpRequest::Result Failure(std::string error) {
        HttpRequest::Result r;
        r.errorDetail = error;
        r.error = std::move(error);
        r.networkError = true;
        return r;
    }

    void Run() {
        std::unordered_map<CURL*, std::unique_ptr<Transfer>> running;
        for (;;) {
            std::vector<std::shared_ptr<HttpRequest>> incoming;
            {
                std::lock_guard lock(mutex);
                if (stopping) break;
                incoming.swap(queued);
            }
            for (auto& request : incoming) Begin(std::move(request), running);

            int stillRunning = 0;
            curl_multi_perform(multi, &stillRunning);
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
                if (message->msg != CURLMSG_DONE) continue;
                CURL* easy = message->easy_handle;
                const CURLcode code = message->data.result;
                curl_multi_remove_handle(multi, easy);
                auto it = running.find(easy);
                if (it == running.end()) continue;
                Finish(*it->second, code);
                running.erase(it);
            }
            // Wakes early for new requests and for shutting down (curl_multi_wakeup).
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }

        for (auto& [easy, transfer] : running) {
            curl_multi_remove_handle(multi, easy);
            End(*transfer->request, Failure(std::string(kAbortedError)));
        }
        running.clear();
        std::vector<std::shared_ptr<HttpRequest>> unsent;
        {
            std::lock_guard lock(mutex);
            unsent.swap(queued);
        }
        for (auto& request : unsent) End(*request, Failure(std::string(kAbortedError)));
    }

    void Begin(std::shared_ptr<HttpRequest> request,
               std::unordered_map<CURL*, std::unique_ptr<Transfer>>& running) {
        auto t = std::make_unique<Transfer>();
        t->request = std::move(request);
        t->easy = curl_easy_init();
        if (!t->easy) {
            End(*t->request, Failure("Out of memory"));
            return;
        }
        const HttpRequest& r = *t->request;
        CURL* e = t->easy;
        const bool secure = r.url().compare(0, 8, "https://") == 0;
        t->sameHostRedirectsOnly = !r.body().empty() || r.headers().contains("Authorization");
        if (t->sameHostRedirectsOnly) t->origin = OriginOf(r.url(), r.url());

        curl_easy_setopt(e, CURLOPT_URL, r.url().c_str());
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaximumRedirects);
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
        // A moved upload stays an upload instead of turning into a GET that drops the body.
        curl_easy_setopt(e, CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_301 | CURL_REDIR_POST_302));
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, settings.connectTimeoutMs);
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, settings.timeoutMs);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!settings.caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, settings.caFile.c_str());
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());

        for (const auto& [name, value] : r.headers()) {
            // "Name:" would remove the header; "Name;" sends it with an empty value.
            const std::string line = value.empty() ? name + ";" : name + ": " + value;
            t->headerList = curl_slist_append(t->headerList, line.c_str());
        }
        // No "Expect: 100-continue" round trip before a body.
        t->headerList = curl_slist_append(t->headerList, "Expect:");
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headerList);

        // The body stays alive in the request, which the transfer holds until it ends.
        if (r.method() == "GET") {
            curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        } else if (r.method() == "HEAD") {
            curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
        } else {
            if (r.method() == "POST" || !r.body().empty()) {
                curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body().size()));
                curl_easy_setopt(e, CURLOPT_POSTFIELDS, r.body().data());
            }
            if (r.method() != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.method().c_str());
        }

        if (curl_multi_add_handle(multi, e) != CURLM_OK) {
            End(*t->request, Failure("Out of memory"));
            return;
        }
        running.emplace(e, std::move(t));
    }

    void Finish(Transfer& t, CURLcode code) {
        HttpRequest::Result result;
        if (t.redirectRefused) {
            result = Failure(std::string(kRedirectRefusedError));
            result.errorDetail += " (to " + t.location + ")";
        } else if (t.tooLarge) {
            result = Failure(std::string(kReplyTooLargeError));
            result.errorDetail += " (over " + std::to_string(kMaximumReplyBytes) + " bytes)";
        } else if (code != CURLE_OK) {
            // The short message only: the longer one carries counts of milliseconds and bytes,
            // and the game reads "508" in an error text as a time-out.
            result = Failure(curl_easy_strerror(code));
            if (t.errorBuffer[0]) result.errorDetail = t.errorBuffer;
        }
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &result.responseCode);
        if (!result.networkError && result.responseCode >= 400) {
            result.error = Http::StatusErrorText(t.statusLine, result.responseCode);
            result.errorDetail = result.error;
            result.httpError = true;
        }
        result.text = std::move(t.body);
        result.headers = std::move(t.replyHeaders);
        End(*t.request, std::move(result));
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
