// A sliding-window count per client address.
#include "server/rate_limiter.h"

namespace velmora::server {

bool RateLimiter::Allow(std::string_view client, std::int64_t nowMs) {
    const std::lock_guard lock(mutex_);
    // Addresses that went quiet are forgotten once a window, so the map holds only recent clients.
    if (nowMs - lastSweepMs_ >= kWindowMs) {
        for (auto it = recent_.begin(); it != recent_.end();) {
            if (it->second.empty() || it->second.back() <= nowMs - kWindowMs)
                it = recent_.erase(it);
            else
                ++it;
        }
        lastSweepMs_ = nowMs;
    }
    auto& times = recent_[std::string(client)];
    while (!times.empty() && times.front() <= nowMs - kWindowMs) times.pop_front();
    // A client that knocks without pause is held at the limit, not given an ever longer queue.
    if (static_cast<int>(times.size()) > perMinute_) times.pop_front();
    times.push_back(nowMs);
    return static_cast<int>(times.size()) <= perMinute_;
}

}  // namespace velmora::server
