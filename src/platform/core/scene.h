// Scenes registered by name and build index, and the handle of a background load.
#pragma once

#include <any>
#include <atomic>
#include <functional>
#include <string>

namespace velmora {

class Engine;

// Reports how far the preparation of a scene has come, 0..1; safe to call from the loader thread.
class LoadProgress {
  public:
    void Report(float fraction) { fraction_.store(fraction, std::memory_order_relaxed); }
    float Fraction() const { return fraction_.load(std::memory_order_relaxed); }

  private:
    std::atomic<float> fraction_{0};
};

struct SceneDefinition {
    std::string name;
    // Reads what the scene needs (files, caches). Runs on the background loader for
    // LoadSceneAsync, on the main thread for LoadScene. It must not touch the engine. Optional.
    std::function<std::any(LoadProgress&)> prepare;
    // Creates the scene's objects on the main thread from what `prepare` returned. Components
    // wake (Awake, OnEnable) after it returns, so it may set their fields first.
    std::function<void(Engine&, std::any&)> build;
};

struct SceneInfo {
    std::string name;
    int buildIndex = -1;
};

// A scene loading in the background. progress rises to 0.9 while the scene is prepared and
// stays there until allowSceneActivation is true; the switch then happens at the end of a frame,
// after which isDone() is true and progress() is 1.
class AsyncOperation {
  public:
    float progress() const { return progress_; }
    bool isDone() const { return done_; }
    bool allowSceneActivation = true;

  private:
    friend class Engine;
    float progress_ = 0;
    bool done_ = false;
};

}  // namespace velmora
