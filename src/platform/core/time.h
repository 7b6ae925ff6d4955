// The clocks of one engine, advanced by Engine::Frame.
#pragma once

#include <cstdint>

namespace velmora {

struct GameTime {
    static constexpr float kFixedDeltaTime = 0.02f;          // seconds of game time per fixed step
    static constexpr float kMaximumDeltaTime = 1.0f / 3.0f;  // a longer frame is counted as this long
    // Waits end when the clock is within this many seconds of their deadline, so that a 0.1 s wait
    // at 60 frames a second ends on the 6th frame, as a player would count it.
    static constexpr double kWaitEpsilon = 1e-4;

    double time = 0;              // seconds of game time since the engine started
    float deltaTime = 0;          // game time of this frame; the fixed step inside FixedUpdate
    float unscaledDeltaTime = 0;  // real time of this frame
    float smoothDeltaTime = 0;    // unscaled frame time, smoothed over recent frames
    float timeScale = 1;          // 0 stops game time, fixed steps and game-time waits
    float fixedDeltaTime = kFixedDeltaTime;
    double fixedTime = 0;             // game time at the latest fixed step
    double timeSinceLevelLoad = 0;    // game time since the active scene was loaded
    double realtimeSinceStartup = 0;  // sum of unscaled frame times (tests drive it too)
    int64_t frameCount = 0;           // frames run so far
    bool inFixedStep = false;
};

}  // namespace velmora
