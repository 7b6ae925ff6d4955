// The debug log (spdlog underneath) and a capture that tests read.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::Debug {

// Trace lines of the game; written as given, never formatted.
void Log(std::string_view message);
void LogWarning(std::string_view message);
void LogError(std::string_view message);

// Silences the console output (tests and benchmarks); capture still sees every line.
void SetConsoleEnabled(bool enabled);

// Collects every line logged while it lives, in order. Thread-safe.
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> Lines() const;
    // Lines equal to `line`.
    int Count(std::string_view line) const;
    // Lines containing `fragment`.
    bool Contains(std::string_view fragment) const;
    void Clear();

    void Append(std::string line);

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

}  // namespace velmora::Debug
