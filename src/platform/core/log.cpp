// The debug log on spdlog, with captures that tests read.
#include "log.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace velmora::Debug {
namespace {

// Sends every message through one spdlog logger with two sinks: a console on stderr that can be
// switched off, and one that copies the text to each live LogCapture. Captures enter a shared list
// when built and leave it when destroyed. The list's mutex is taken before a capture's own mutex,
// so code holding a capture's mutex must not reach for the list.
std::mutex& CapturesMutex() {
    static std::mutex m;
    return m;
}
std::vector<LogCapture*>& Captures() {
    static std::vector<LogCapture*> c;
    return c;
}

class CaptureSink final : public spdlog::sinks::base_sink<std::mutex> {
  protected:
    // The payload is the bare message without the console's time and level, so captures can be
    // compared with the logged text. The list stays locked during delivery, which makes a
    // capture's destructor wait until no Append can reach it.
    void sink_it_(const spdlog::details::log_msg& msg) override {
        std::string line(msg.payload.data(), msg.payload.size());
        std::lock_guard lock(CapturesMutex());
        for (LogCapture* c : Captures()) c->Append(line);
    }
    void flush_() override {}
};

std::atomic<bool> g_console{true};

class ConsoleSink final : public spdlog::sinks::stderr_color_sink_mt {
  public:
    // Filtering here rather than by the logger's level silences the console alone; the capture
    // sink still gets the message.
    void log(const spdlog::details::log_msg& msg) override {
        if (g_console.load(std::memory_order_relaxed)) spdlog::sinks::stderr_color_sink_mt::log(msg);
    }
};

spdlog::logger& Logger() {
    static std::shared_ptr<spdlog::logger> logger = [] {
        auto console = std::make_shared<ConsoleSink>();
        console->set_pattern("[%H:%M:%S.%e] [%^%l%$] %v");
        auto l = std::make_shared<spdlog::logger>(
            "velmora", spdlog::sinks_init_list{console, std::make_shared<CaptureSink>()});
        l->set_level(spdlog::level::info);
        l->flush_on(spdlog::level::warn);
        return l;
    }();
    return *logger;
}

}  // namespace

void Log(std::string_view message) {
    // Passing the text as an argument keeps braces in it literal: "{x}" is logged as "{x}".
    Logger().info("{}", message);
}
void LogWarning(std::string_view message) {
    Logger().warn("{}", message);
}
void LogError(std::string_view message) {
    Logger().error("{}", message);
}
void SetConsoleEnabled(bool enabled) {
    g_console.store(enabled);
}

LogCapture::LogCapture() {
    std::lock_guard lock(CapturesMutex());
    Captures().push_back(this);
}

LogCapture::~LogCapture() {
    std::lock_guard lock(CapturesMutex());
    auto& c = Captures();
    c.erase(std::remove(c.begin(), c.end(), this), c.end());
}

void LogCapture::Append(std::string line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
}

// Returns a copy, so the caller can read it while other threads go on logging.
std::vector<std::string> LogCapture::Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

int LogCapture::Count(std::string_view line) const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count(lines_.begin(), lines_.end(), line));
}

bool LogCapture::Contains(std::string_view fragment) const {
    std::lock_guard lock(mutex_);
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const std::string& l) { return l.find(fragment) != std::string::npos; });
}

void LogCapture::Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

}  // namespace velmora::Debug
