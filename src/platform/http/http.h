// The requests the game makes: GETs, JSON or byte POSTs with a header set, and form posts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/http/http_form.h"
#include "platform/http/http_request.h"

namespace velmora::Http {

// A GET of `url`; the headers are copied in.
std::shared_ptr<HttpRequest> Get(std::string url, const HttpHeaders& headers = {});

// A POST of `body`, sent byte for byte; the headers are copied in, so the caller may change its
// map for the next request at once.
std::shared_ptr<HttpRequest> Post(std::string url, std::string body, const HttpHeaders& headers);
std::shared_ptr<HttpRequest> Post(std::string url, const std::vector<std::uint8_t>& body,
                                  const HttpHeaders& headers);

// A POST of the form's fields with the form's default headers.
std::shared_ptr<HttpRequest> Post(std::string url, const HttpForm& form);

}  // namespace velmora::Http
