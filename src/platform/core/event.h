// A list of listeners called in order: button clicks, value changes, framework events.
#pragma once

#include <functional>
#include <vector>

namespace velmora {

// Runs one listener; a failing listener is logged and the next one still runs.
void InvokeGuarded(const std::function<void()>& listener);

template <class... Args>
class Event {
  public:
    using Listener = std::function<void(Args...)>;

    void AddListener(Listener listener) { listeners_.push_back(std::move(listener)); }
    void RemoveAllListeners() { listeners_.clear(); }
    int ListenerCount() const { return static_cast<int>(listeners_.size()); }

    // Listeners added while invoking run from the next invocation on.
    void Invoke(Args... args) const {
        const auto snapshot = listeners_;
        for (const auto& listener : snapshot) InvokeGuarded([&] { listener(args...); });
    }

  private:
    std::vector<Listener> listeners_;
};

}  // namespace velmora
