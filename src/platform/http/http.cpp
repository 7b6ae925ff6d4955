// Request factories.
#include "platform/http/http.h"

namespace velmora::Http {

std::shared_ptr<HttpRequest> Get(std::string url, const HttpHeaders& headers) {
    return HttpRequest::Create("GET", std::move(url), headers);
}

// The body is taken by value and moved on, so a caller that moves its string in avoids a copy.
std::shared_ptr<HttpRequest> Post(std::string url, std::string body, const HttpHeaders& headers) {
    return HttpRequest::Create("POST", std::move(url), headers, std::move(body));
}

std::shared_ptr<HttpRequest> Post(std::string url, const std::vector<std::uint8_t>& body,
                                  const HttpHeaders& headers) {
    // Built from the whole range, so zero bytes inside the body are kept and count towards its
    // length.
    return Post(std::move(url), std::string(body.begin(), body.end()), headers);
}

std::shared_ptr<HttpRequest> Post(std::string url, const HttpForm& form) {
    return Post(std::move(url), form.data(), form.headers());
}

}  // namespace velmora::Http
