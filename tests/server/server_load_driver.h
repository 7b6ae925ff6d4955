// Simulated players against running earnings servers: each registers, then signs in, verifies,
// asks for notices and uploads its play time over and over for a bounded time, while every reply
// is checked the way the game reads it and against the credit rule; at the end each account's
// play time is read back and compared with what the rule allows for what the player sent.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace velmora::server::test {

struct LoadOptions {
    // Base addresses ("http://127.0.0.1:PORT"); each player sends its requests to them in turn.
    std::vector<std::string> servers;
    // Certificates trusted for "https://" servers; empty: the system's.
    std::string caFile;
    int players = 8;
    std::chrono::milliseconds duration{4000};
    // Part of every address registered, so that runs on one database stay apart.
    std::string tag = "load";
    std::uint64_t seed = 1;
    // Every n-th player claims play faster than real time passes (0: none does); the rest claim
    // no more than the real time since they registered.
    int fastPlayerEvery = 4;
    // Milliseconds between one player's uploads, drawn anew each time; between them the player
    // signs in, verifies and asks for notices back to back.
    int uploadGapMinMs = 1000;
    int uploadGapMaxMs = 1600;
};

struct LoadReport {
    // Requests of the load window and of the final reading, with their outcome.
    std::int64_t requests = 0;
    std::int64_t failures = 0;  // no reply, a status other than 2xx, or a reply the game cannot read
    std::vector<std::string> failureSamples;  // the first few, for the log
    // Replies that break the credit rule or disagree with what the player knows of its account.
    std::vector<std::string> violations;
    std::map<std::string, std::int64_t> requestsByKind;
    std::map<std::string, std::int64_t> failuresByKind;
    double windowSeconds = 0;         // the load window, from the first request to its deadline
    std::int64_t windowRequests = 0;  // requests answered within it
    std::vector<double> latenciesMs;  // of the window's requests, sorted

    int players = 0;
    int honestPlayers = 0;
    std::vector<std::int32_t> accountIds;
    // Players whose claims never ran ahead of real time: the highest total each sent, summed, and
    // what the server holds for them at the end. The rule credits such totals in full.
    std::int64_t honestClaimedSeconds = 0;
    std::int64_t honestHeldSeconds = 0;
    // Players who claimed faster than real time: what the server holds, and the most the rule
    // allows them (their highest total, but no more than the whole seconds since registering).
    std::int64_t fastHeldSeconds = 0;
    std::int64_t fastAllowedSeconds = 0;
    // The credits the upload replies reported, summed, and the play time of every account read
    // back at the end (from each server, which must agree).
    std::int64_t reportedCreditSeconds = 0;
    std::int64_t heldSeconds = 0;

    // The p-th percentile (0..100) of the window's latencies; 0 without any.
    double PercentileMs(double p) const;
    double RequestsPerSecond() const { return windowSeconds > 0 ? windowRequests / windowSeconds : 0; }
};

// Runs the players on threads of their own and returns when every one has settled and been read
// back. Needs at least one server.
LoadReport RunLoad(const LoadOptions& options);

}  // namespace velmora::server::test
