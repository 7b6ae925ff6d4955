// The HTTP client's settings: defaults, values from the deployment settings, and bad values.
#include "platform/http/http_settings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/config.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/http/http_client.h"

namespace velmora {
namespace {

// Checks how the client's limits are chosen: built-in defaults without a config, configured values
// where they are usable, and the same path again through Install on a real engine. A null config
// is allowed and gives the defaults.
TEST(HttpSettings, WithoutAConfigTheDefaultsAreFiveAndFifteenSeconds) {
    const HttpSettings s = HttpSettings::FromConfig(nullptr);
    EXPECT_EQ(s.connectTimeoutMs, 5000);
    EXPECT_EQ(s.timeoutMs, 15000);
    EXPECT_EQ(s.caFile, "");
}

TEST(HttpSettings, ValuesComeFromTheConfigAndBadOnesFallBackToTheDefault) {
    struct Case {
        std::string value;
        long expected;
    };
    // Whole milliseconds from 1 to 3600000 are accepted, both ends included; 3600001 is one too
    // many and gives 15000. Zero, negatives, words and huge numbers fall back the same way.
    const std::vector<Case> cases = {
        {"2500", 2500},     {"1", 1},        {"3600000", 3600000}, {"0", 15000},     {"-5", 15000},
        {"3600001", 15000}, {"fast", 15000}, {"nan", 15000},       {"1e300", 15000},
    };
    Debug::SetConsoleEnabled(false);
    for (const Case& c : cases) {
        Config config;
        config.Set("http_timeout_ms", c.value);
        config.Set("http_connect_timeout_ms", "750");
        config.Set("http_ca_file", "/etc/velmora/ca.pem");
        const HttpSettings s = HttpSettings::FromConfig(&config);
        EXPECT_EQ(s.timeoutMs, c.expected) << c.value;
        // A bad total time-out affects only itself; the other two settings keep their configured
        // values.
        EXPECT_EQ(s.connectTimeoutMs, 750);
        EXPECT_EQ(s.caFile, "/etc/velmora/ca.pem");
    }
    Debug::SetConsoleEnabled(true);
}

TEST(HttpSettings, InstallReadsTheEnginesConfigAndProvidesTheClient) {
    Engine engine;
    auto config = std::make_shared<Config>();
    config->Set("http_connect_timeout_ms", "1200");
    config->Set("http_timeout_ms", "4000");
    // The config has to be provided before Install, which reads it while creating the client.
    engine.Provide<Config>(config);
    auto client = HttpClient::Install(engine);
    EXPECT_EQ(engine.Get<HttpClient>(), client.get());
    EXPECT_EQ(client->settings().connectTimeoutMs, 1200);
    EXPECT_EQ(client->settings().timeoutMs, 4000);
}

}  // namespace
}  // namespace velmora
