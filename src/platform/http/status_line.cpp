// Status lines and reason phrases.
#include "platform/http/status_line.h"

#include <cctype>

namespace velmora::Http {
namespace {

// Produces the error text for a failed reply. StatusErrorText trims the received status line and
// keeps it if CarriesCodeAndReason accepts it; otherwise it builds a line from the code and the
// phrase that ReasonPhrase finds in the table. The helpers work on views into the caller's text,
// and only the final result is a string of its own.
struct Reason {
    long code;
    std::string_view phrase;
};

// The lookup goes through the entries one by one, so it does not depend on their order.
constexpr Reason kReasons[] = {
    {100, "Continue"},
    {101, "Switching Protocols"},
    {200, "OK"},
    {201, "Created"},
    {202, "Accepted"},
    {203, "Non-Authoritative Information"},
    {204, "No Content"},
    {205, "Reset Content"},
    {206, "Partial Content"},
    {300, "Multiple Choices"},
    {301, "Moved Permanently"},
    {302, "Found"},
    {303, "See Other"},
    {304, "Not Modified"},
    {307, "Temporary Redirect"},
    {308, "Permanent Redirect"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {402, "Payment Required"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Timeout"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "Length Required"},
    {412, "Precondition Failed"},
    {413, "Payload Too Large"},
    {414, "URI Too Long"},
    {415, "Unsupported Media Type"},
    {416, "Range Not Satisfiable"},
    {417, "Expectation Failed"},
    {418, "I'm a teapot"},
    {421, "Misdirected Request"},
    {422, "Unprocessable Entity"},
    {423, "Locked"},
    {424, "Failed Dependency"},
    {425, "Too Early"},
    {426, "Upgrade Required"},
    {428, "Precondition Required"},
    {429, "Too Many Requests"},
    {431, "Request Header Fields Too Large"},
    {451, "Unavailable For Legal Reasons"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Timeout"},
    {505, "HTTP Version Not Supported"},
    {506, "Variant Also Negotiates"},
    {507, "Insufficient Storage"},
    {508, "Loop Detected"},
    {510, "Not Extended"},
    {511, "Network Authentication Required"},
};

// Returns a view into the same characters. The cast matters because isspace is undefined for
// negative char values.
std::string_view TrimEnd(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// True for "HTTP/<version> <code> <reason>" with a non-empty reason.
bool CarriesCodeAndReason(std::string_view line, long code) {
    if (line.substr(0, 5) != "HTTP/") return false;
    // Whatever stands between "HTTP/" and the first blank passes as the version. For "HTTP/1.1 508
    // Loop Detected" the rest is "508 Loop Detected".
    const auto space = line.find(' ');
    if (space == std::string_view::npos) return false;
    std::string_view rest = line.substr(space + 1);
    const std::string digits = std::to_string(code);
    if (rest.substr(0, digits.size()) != digits) return false;
    rest.remove_prefix(digits.size());
    // The blank after the digits keeps code 508 from matching a line with 5080.
    if (rest.empty() || rest.front() != ' ') return false;
    rest.remove_prefix(1);
    for (char c : rest)
        if (!std::isspace(static_cast<unsigned char>(c))) return true;
    return false;
}

}  // namespace

// The phrases are string literals, so the returned view stays valid for good.
std::string_view ReasonPhrase(long code) {
    for (const Reason& r : kReasons)
        if (r.code == code) return r.phrase;
    return {};
}

// "HTTP/2 404" has no reason, so it becomes "HTTP/1.1 404 Not Found". A code missing from the
// table, such as 599, gives just "HTTP/1.1 599".
std::string StatusErrorText(std::string_view statusLine, long code) {
    const std::string_view line = TrimEnd(statusLine);
    if (CarriesCodeAndReason(line, code)) return std::string(line);
    std::string text = "HTTP/1.1 " + std::to_string(code);
    if (const std::string_view reason = ReasonPhrase(code); !reason.empty()) {
        text += ' ';
        text += reason;
    }
    return text;
}

}  // namespace velmora::Http
