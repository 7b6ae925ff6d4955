// The command line of velmora-earnings-server: serving (the default) or one operator command.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::server {

enum class Command { Serve, Accounts, Notice, CashOuts, Settle, Audit, Attacks, Help };

struct CommandLine {
    Command command = Command::Serve;
    std::string host = "127.0.0.1";
    int port = 8088;
    std::string database = "sqlite:velmora-earnings.db";
    std::size_t threads = 16;
    std::size_t maxConnectionsPerAddress = 256;
    std::vector<std::string> trustedProxies;  // --trusted-proxy, once per address
    std::string trustedProxyKeyFile;          // the key a trusted proxy proves itself with, or empty
    std::string smtpUrl;                      // "smtp://HOST:PORT", or empty
    std::string mailDir;                      // a folder for each mail as a file, or empty
    std::string mailFrom = "velmora-earnings@localhost";
    int registrationsPerMinute = 10;
    int lookUpsPerMinute = 30;
    int uploadsPerMinute = 10;
    int devicesPerAccount = 5;
    std::int64_t dailyCapSeconds = 8 * 3600;
    std::optional<std::int32_t> account;  // notice, settle, audit
    std::string operatorName;             // settle
    std::string paymentReference;         // settle
    std::optional<std::string> text;      // notice
    bool all = false;                     // cashouts: settled requests too
    std::string error;                    // set when the arguments are not understood
};

// argv without the program name.
CommandLine ParseCommandLine(const std::vector<std::string_view>& arguments);

// "HOST:PORT" or "[IPv6]:PORT", port 0 to 65535.
bool ParseListenAddress(std::string_view text, std::string& host, int& port);

extern const char* const kUsage;

}  // namespace velmora::server
