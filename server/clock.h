// A wall clock for the protocol to read in place of the database's, so that tests and the fuzz target
// can step it.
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

// This machine's real-time clock (the tests compare it with what the server did).
class SystemClock final : public Clock {
  public:
    std::int64_t NowMs() const override {
        using namespace std::chrono;
        return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    }
};

}  // namespace velmora::server
