// The earnings protocol under "/public/api/", apart from any HTTP library: a method, a path and a
// body in, a status and a reply text out. Bad input gets a 4xx and changes nothing.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server/clock.h"
#include "server/earnings_store.h"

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
    std::string_view allow;  // the method the path takes, for a 405
    std::vector<std::pair<std::string, std::string>> headers;  // further response headers
};

class Api {
  public:
    Api(EarningsStore& store, const Clock& clock) : store_(store), clock_(clock) {}

    // Safe to call from several threads at once.
    ApiResponse Handle(const ApiRequest& request) const;

  private:
    ApiResponse Register(std::string_view body) const;
    ApiResponse Upload(std::string_view body) const;
    ApiResponse CashOut(std::string_view idText, std::string_view body) const;
    ApiResponse SignIn(std::string_view idText) const;
    ApiResponse Verify(std::string_view address) const;
    ApiResponse Notices(std::string_view idText) const;
    ApiResponse Acknowledge(std::string_view idText) const;

    EarningsStore& store_;
    const Clock& clock_;
};

// The path as the request log shows it: the address of a verification request is replaced by
// "<address>", so the log holds no e-mail address; see LogSafe for the rest.
std::string LoggedPath(std::string_view path);

// `text` fit for one log line: control bytes, bytes above 0x7e and backslashes written as \xNN, and
// cut after 200 bytes, so that outside input cannot forge a line or flood the log.
std::string LogSafe(std::string_view text);

}  // namespace velmora::server
