// The error text of an HTTP status: the reply's own status line, or one built from the code.
#include "platform/http/status_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora::Http {
namespace {

TEST(HttpStatusLine, TheErrorTextIsTheReceivedLineWhenItCarriesTheCodeAndAReason) {
    struct Case {
        std::string received;
        long code;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"HTTP/1.1 508 Loop Detected\r\n", 508, "HTTP/1.1 508 Loop Detected"},
        {"HTTP/1.1 404 Nothing Here", 404, "HTTP/1.1 404 Nothing Here"},  // the server's own reason stays
        {"HTTP/1.0 500 Internal Server Error\n", 500, "HTTP/1.0 500 Internal Server Error"},
        {"HTTP/2 508", 508, "HTTP/1.1 508 Loop Detected"},  // HTTP/2 has no reason phrase
        {"HTTP/2 508 \r\n", 508, "HTTP/1.1 508 Loop Detected"},
        {"", 404, "HTTP/1.1 404 Not Found"},                              // no status line seen
        {"HTTP/1.1 302 Found", 503, "HTTP/1.1 503 Service Unavailable"},  // a line of another reply
        {"HTTP/1.1 5080 Odd", 508, "HTTP/1.1 508 Loop Detected"},
        {"ICY 508 Loop Detected", 508, "HTTP/1.1 508 Loop Detected"},
        {"", 599, "HTTP/1.1 599"},  // no standard reason: the code alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.received);
        EXPECT_EQ(StatusErrorText(c.received, c.code), c.expected);
    }
}

TEST(HttpStatusLine, StandardReasonPhrases) {
    EXPECT_EQ(ReasonPhrase(508), "Loop Detected");
    EXPECT_EQ(ReasonPhrase(429), "Too Many Requests");
    EXPECT_EQ(ReasonPhrase(200), "OK");
    EXPECT_EQ(ReasonPhrase(299), "");
}

}  // namespace
}  // namespace velmora::Http
