// server_load: simulated players against running earnings servers for a bounded time; prints
// throughput, latency, failures and the credit check as one line for bench/server_load.sh.
//   server_load --server http://127.0.0.1:8088 [--server URL ...] [--players 64] [--seconds 20]
//               [--tag run1] [--fast-every 4] [--seed 1] [--ca FILE]
#include <charconv>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "server_load_driver.h"

namespace {

using velmora::server::test::LoadOptions;
using velmora::server::test::LoadReport;

constexpr std::string_view kUsage =
    "usage: server_load --server URL [--server URL ...] [--players N] [--seconds S] [--tag TEXT]\n"
    "                   [--fast-every N] [--seed N] [--ca FILE]\n";

bool ReadNumber(std::string_view text, long long low, long long high, long long& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && value >= low && value <= high;
}

// Fills `options` from the arguments; false (with a message on stderr) for anything it cannot use.
bool ParseArguments(const std::vector<std::string_view>& arguments, LoadOptions& options) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view name = arguments[i];
        if (i + 1 >= arguments.size()) {
            std::cerr << "server_load: " << name << " needs a value\n";
            return false;
        }
        const std::string_view value = arguments[++i];
        long long number = 0;
        if (name == "--server") {
            options.servers.emplace_back(value);
        } else if (name == "--ca") {
            options.caFile = std::string(value);
        } else if (name == "--tag") {
            options.tag = std::string(value);
        } else if (name == "--players" && ReadNumber(value, 1, 4096, number)) {
            options.players = static_cast<int>(number);
        } else if (name == "--seconds" && ReadNumber(value, 1, 3600, number)) {
            options.duration = std::chrono::seconds(number);
        } else if (name == "--fast-every" && ReadNumber(value, 0, 4096, number)) {
            options.fastPlayerEvery = static_cast<int>(number);
        } else if (name == "--seed" && ReadNumber(value, 0, 1LL << 62, number)) {
            options.seed = static_cast<std::uint64_t>(number);
        } else {
            std::cerr << "server_load: cannot use " << name << " " << value << "\n";
            return false;
        }
    }
    if (options.servers.empty()) {
        std::cerr << "server_load: name at least one --server\n";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    LoadOptions options;
    if (!ParseArguments(arguments, options)) {
        std::cerr << kUsage;
        return 2;
    }
    const LoadReport report = RunLoad(options);
    for (const auto& sample : report.failureSamples) std::cerr << "failure: " << sample << "\n";
    for (const auto& violation : report.violations) std::cerr << "credit rule: " << violation << "\n";
    for (const auto& [kind, count] : report.requestsByKind) {
        const auto failed = report.failuresByKind.find(kind);
        std::printf("KIND %s requests=%lld failed=%lld\n", kind.c_str(), static_cast<long long>(count),
                    static_cast<long long>(failed == report.failuresByKind.end() ? 0 : failed->second));
    }
    // One line, key=value, read by the script that writes the results table.
    std::printf(
        "LOAD players=%d requests=%lld window_requests=%lld window_s=%.3f rps=%.1f p50_ms=%.3f p99_ms=%.3f "
        "failures=%lld violations=%zu honest_players=%d honest_claimed=%lld honest_held=%lld fast_held=%lld "
        "fast_allowed=%lld reported=%lld held=%lld\n",
        report.players, static_cast<long long>(report.requests),
        static_cast<long long>(report.windowRequests), report.windowSeconds, report.RequestsPerSecond(),
        report.PercentileMs(50), report.PercentileMs(99), static_cast<long long>(report.failures),
        report.violations.size(), report.honestPlayers, static_cast<long long>(report.honestClaimedSeconds),
        static_cast<long long>(report.honestHeldSeconds), static_cast<long long>(report.fastHeldSeconds),
        static_cast<long long>(report.fastAllowedSeconds),
        static_cast<long long>(report.reportedCreditSeconds), static_cast<long long>(report.heldSeconds));
    return 0;
}
