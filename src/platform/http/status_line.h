// The error text of an HTTP reply whose status is 400 or above.
#pragma once

#include <string>
#include <string_view>

namespace velmora::Http {

// The standard reason phrase of a status code ("Loop Detected" for 508); empty when unknown.
std::string_view ReasonPhrase(long code);

// The reply's own status line, as received, when it carries `code` and a reason phrase
// ("HTTP/1.1 508 Loop Detected"); otherwise "HTTP/1.1 <code> <standard reason>", as for HTTP/2
// replies, which have no reason phrase. The line end is dropped. The game tests this text for the
// code ("508"), so the code is always in it.
std::string StatusErrorText(std::string_view statusLine, long code);

}  // namespace velmora::Http
