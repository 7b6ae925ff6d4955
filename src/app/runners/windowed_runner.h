// Running the game in its window: the frame loop with the player's frame-rate cap, the world view
// under the heads-up display, the command line's presses, and the bot when it is asked to play.
#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "app/render/gl_renderer.h"
#include "app/runners/frame_stats.h"
#include "app/runners/game_host.h"
#include "app/window/options.h"

namespace velmora::app {

class Bot;
class Frontend;
class ScriptedPresses;
class SdlMixerBackend;
class WorldView;

// One run in a window, a frame at a time: a native loop calls Step() and sleeps the rest of the
// cap (RunWindowed); a frame loop that gives control back every frame (a browser page's) calls
// Step() from its frame callback and End() once it returns false.
class WindowedRun {
  public:
    // Opens the window and boots the game; null (and a warning logged) when no window opens.
    static std::unique_ptr<WindowedRun> Open(GameHost& host, const Options& options);
    ~WindowedRun();

    // One frame: events, the bot, the presses, the engine and the picture. False once the run is
    // over (the window closed, the game quit, the frames ran out, the bot finished, a press failed).
    bool Step();
    // The seconds one frame has under the player's frame-rate cap.
    std::chrono::duration<double> FrameBudget() const;
    // The screenshot, the closing lines and the frame statistics; returns the exit code.
    int End();
    const Engine& engine() const { return engine_; }

  private:
    WindowedRun(GameHost& host, const Options& options);
    bool OpenWindow();
    void Mix(float wallDt);

    GameHost& host_;
    Engine& engine_;
    const Options options_;  // a copy: in the browser the caller's frame is gone while the run goes on
    std::unique_ptr<Frontend> frontend_;
    std::unique_ptr<WorldView> world_;
    std::unique_ptr<Bot> bot_;
    std::unique_ptr<ScriptedPresses> presses_;
    SdlMixerBackend* mixer_ = nullptr;
    int missionsReported_ = 0;
    FrameImage last_;
    FrameStats stats_;
    std::chrono::steady_clock::time_point previous_;
};

// Boots and plays until the window closes or the game quits (or `options.frames` frames have
// run, or the bot of `options.bot` has finished its missions); returns the exit code, or nothing
// when no window could be opened (the caller may run headless instead). A player's game runs on
// the wall clock; the bot's runs 1 / cap seconds a frame.
std::optional<int> RunWindowed(GameHost& host, const Options& options);

}  // namespace velmora::app
