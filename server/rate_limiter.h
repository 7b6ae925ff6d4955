// How many requests of one kind a client address may make in a sliding minute. Kept in the
// memory of one server process: behind several processes each counts on its own.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace velmora::server {

class RateLimiter {
  public:
    // At most `perMinute` requests in any 60 s; 0 allows none.
    explicit RateLimiter(int perMinute) : perMinute_(perMinute) {}

    // Counts the request and says whether it is within the limit; refused requests count too, so a
    // client that keeps knocking stays refused until it pauses. Safe from several threads.
    bool Allow(std::string_view client, std::int64_t nowMs);

  private:
    static constexpr std::int64_t kWindowMs = 60'000;

    int perMinute_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::deque<std::int64_t>> recent_;
    std::int64_t lastSweepMs_ = 0;
};

}  // namespace velmora::server
