// How the HTTP client reaches servers: its time-outs and trusted certificates, from the deployment settings.
#pragma once

#include <string>

namespace velmora {

class Config;

struct HttpSettings {
    static constexpr long kDefaultConnectTimeoutMs = 5000;
    static constexpr long kDefaultTimeoutMs = 15000;
    // Larger values in the settings file are taken for typing mistakes.
    static constexpr long kMaximumTimeoutMs = 3600 * 1000;

    long connectTimeoutMs =
        kDefaultConnectTimeoutMs;        // opening the connection [Limit: 1 .. kMaximumTimeoutMs]
    long timeoutMs = kDefaultTimeoutMs;  // the whole transfer [Limit: 1 .. kMaximumTimeoutMs]
    std::string caFile;                  // PEM bundle of trusted CAs; empty: the system's

    // Reads `http_connect_timeout_ms`, `http_timeout_ms` and `http_ca_file`. A null config gives
    // the defaults; a value out of its limits is logged and replaced by its default.
    static HttpSettings FromConfig(const Config* config);
};

}  // namespace velmora
