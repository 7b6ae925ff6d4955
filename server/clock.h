// The wall clock the earnings server reads, behind an interface so that storage tests can step it.
#pragma once

#include <chrono>
#include <cstdint>

namespace velmora::server {

class Clock {
  public:
    virtual ~Clock() = default;
    // Milliseconds since 1970-01-01 00:00 UTC.
    virtual std::int64_t NowMs() const = 0;
};

// The system's real-time clock. Several server processes on one database compare each other's
// readings, so their machines keep their clocks synchronised (NTP).
class SystemClock final : public Clock {
  public:
    std::int64_t NowMs() const override {
        using namespace std::chrono;
        return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    }
};

}  // namespace velmora::server
