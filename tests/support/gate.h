// Lets a background step (a scene's preparation) through in stages that a test chooses.
#pragma once

#include <condition_variable>
#include <mutex>

namespace velmora::test {

struct Gate {
    std::mutex m;
    std::condition_variable cv;
    int allowed = 0;

    void Allow(int stage) {
        std::lock_guard l(m);
        allowed = stage;
        cv.notify_all();
    }
    void WaitFor(int stage) {
        std::unique_lock l(m);
        cv.wait(l, [&] { return allowed >= stage; });
    }
};

}  // namespace velmora::test
