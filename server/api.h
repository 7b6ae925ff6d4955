// The earnings protocol under "/public/api/", apart from any HTTP library: a method, a path, a
// body, the Authorization header and the client's address in, a status, a reply text and headers
// out. Bad input gets a 4xx and changes nothing; a request naming an account without the token of
// one of its devices gets a 401.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "server/clock.h"
#include "server/credit_policy.h"
#include "server/earnings_store.h"
#include "server/mailer.h"
#include "server/progress_store.h"

namespace velmora::server {

inline constexpr std::string_view kApiPrefix = "/public/api/";

struct ApiRequest {
    std::string_view method;  // "GET", "POST", ...; "HEAD" counts as "GET" where nothing changes
    std::string_view path;    // percent-decoded, without the query
    std::string_view body;
    std::string_view authorization;  // the Authorization header's value, empty when absent
    std::string_view clientAddress;  // the peer's address as text ("127.0.0.1", "::1")
};

struct ApiResponse {
    int status = 200;
    std::string body;
    std::string_view contentType = "application/json";
    std::string_view allow;                                    // the method the path takes, for a 405
    std::vector<std::pair<std::string, std::string>> headers;  // further response headers
    std::int32_t account = 0;  // the account the request named, for the log; 0 when none
};

// Outside the protocol: whether the server reaches its database ("ok"), for an operator's
// health check through the proxy.
inline constexpr std::string_view kHealthPath = "/health";

// The header that hands a device its token, on registration and confirmation replies.
inline constexpr std::string_view kDeviceTokenHeader = "X-Device-Token";

// The farming limits, settings of the server.
struct ApiLimits {
    int registrationsPerMinute = 10;  // per client address
    int lookUpsPerMinute = 30;        // address look-ups and code confirmations, per client address
    int devicesPerAccount = 5;
    std::int64_t dailyCapSeconds = kDefaultDailyCapSeconds;
    int progressPerMinute = 30;  // reads and uploads of the cloud save, per client address
    int uploadsPerMinute = 10;   // play-time uploads, per account
};

// When this process last marked each device seen: a device is marked again (one write) at most
// every 10 minutes, so that sign-ins stay reads.
class SeenMarks {
  public:
    bool Due(std::int64_t deviceId);

  private:
    std::mutex mutex_;
    std::unordered_map<std::int64_t, std::chrono::steady_clock::time_point> marked_;
};

class Api {
  public:
    // Every rule reads the database's clock, so that the server processes on one database agree.
    Api(EarningsStore& store, Mailer& mailer, ApiLimits limits = {})
        : store_(store), clock_(nullptr), mailer_(mailer), limits_(limits) {}
    // The same with the cloud save; without it the progress path answers 404.
    Api(EarningsStore& store, ProgressStore& progress, Mailer& mailer, ApiLimits limits = {})
        : store_(store), progress_(&progress), clock_(nullptr), mailer_(mailer), limits_(limits) {}
    // Every rule reads `clock` instead: for tests and the fuzz target, which step time by hand.
    Api(EarningsStore& store, const Clock& clock, Mailer& mailer, ApiLimits limits = {})
        : store_(store), clock_(&clock), mailer_(mailer), limits_(limits) {}

    // Safe to call from several threads at once.
    ApiResponse Handle(const ApiRequest& request) const;

  private:
    ApiResponse Dispatch(const ApiRequest& request) const;
    ApiResponse Health() const;
    ApiResponse Register(const ApiRequest& request) const;
    ApiResponse Upload(const ApiRequest& request) const;
    ApiResponse CashOut(const ApiRequest& request, std::string_view idText) const;
    ApiResponse SignIn(const ApiRequest& request, std::string_view idText) const;
    ApiResponse Verify(const ApiRequest& request, std::string_view address) const;
    ApiResponse Confirm(const ApiRequest& request) const;
    ApiResponse Notices(const ApiRequest& request, std::string_view idText) const;
    ApiResponse Acknowledge(const ApiRequest& request, std::string_view idText) const;
    ApiResponse History(const ApiRequest& request, std::string_view idText) const;
    ApiResponse Devices(const ApiRequest& request, std::string_view idText) const;
    ApiResponse SignOutOthers(const ApiRequest& request, std::string_view idText) const;
    ApiResponse GetProgress(const ApiRequest& request, std::string_view idText) const;
    ApiResponse PutProgress(const ApiRequest& request, std::string_view idText) const;

    // True when the request carries the token of a device bound to `accountId`.
    bool Authorised(const ApiRequest& request, std::int32_t accountId) const;
    // Mails a fresh code for the account unless the account is in its back-off (then the live
    // code stays as it is); false when the mail could not go.
    bool MailCode(std::int32_t accountId, std::string_view email, std::string_view clientAddress) const;
    When Now() const { return clock_ ? When(clock_->NowMs()) : When::DatabaseClock(); }

    EarningsStore& store_;
    ProgressStore* progress_ = nullptr;
    const Clock* clock_;
    mutable SeenMarks seen_;
    Mailer& mailer_;
    ApiLimits limits_;
};

// The path as the request log shows it: the address of a verification request is replaced by
// "<address>", so the log holds no e-mail address; see LogSafe for the rest.
std::string LoggedPath(std::string_view path);

// `text` fit for one log line: control bytes, bytes above 0x7e and backslashes written as \xNN, and
// cut after 200 bytes, so that outside input cannot forge a line or flood the log.
std::string LogSafe(std::string_view text);

}  // namespace velmora::server
