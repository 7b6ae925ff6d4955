// Reading the HTTP client's settings.
#include "platform/http/http_settings.h"

#include <cmath>
#include <string>

#include "platform/core/config.h"
#include "platform/core/config_keys.h"
#include "platform/core/log.h"

namespace velmora {
namespace {

long ReadMilliseconds(const Config& config, std::string_view key, long defaultValue) {
    const double value = config.GetNumber(key, static_cast<double>(defaultValue));
    if (!std::isfinite(value) || value < 1 || value > static_cast<double>(HttpSettings::kMaximumTimeoutMs)) {
        Debug::LogWarning(std::string(key) + " must be between 1 and " +
                          std::to_string(HttpSettings::kMaximumTimeoutMs) + " milliseconds; using " +
                          std::to_string(defaultValue));
        return defaultValue;
    }
    return static_cast<long>(value);
}

}  // namespace

HttpSettings HttpSettings::FromConfig(const Config* config) {
    HttpSettings settings;
    if (!config) return settings;
    settings.connectTimeoutMs =
        ReadMilliseconds(*config, config::kHttpConnectTimeoutMs, kDefaultConnectTimeoutMs);
    settings.timeoutMs = ReadMilliseconds(*config, config::kHttpTimeoutMs, kDefaultTimeoutMs);
    settings.caFile = config->GetString(config::kHttpCaFile, "");
    return settings;
}

}  // namespace velmora
