// Presses, typing and the back key made in their order as a player makes them, one frame at a time:
// each waits for its widget to become pressable, then a few frames for what it starts to show.
// Every runner ticks the same object around its frames (headless, the window, a frame loop that
// gives control back each frame), so they all press alike.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/ui/frontend_ui.h"
#include "app/window/options.h"
#include "platform/core/engine.h"

namespace velmora::app {

// How long a press waits for its widget to become pressable, in seconds of frames (as a player
// waits for a briefing to finish typing or a panel to open).
inline constexpr float kPressPatienceSeconds = 10;
// Frames spent while a load or a transfer is under way do not count against that; this much
// real time does bound the whole wait.
inline constexpr std::chrono::seconds kBackgroundPatience{60};
// How many frames the back key is held: the menus and missions open their exit dialog on the
// second frame in which they see it down.
inline constexpr int kBackKeyFrames = 2;
// Frames after a press for what it starts to show, before the next one (half a second).
inline constexpr int kFramesAfterPress = 30;

// The line a run prints for a press that a tap could not make: "not pressable: NAME (why)".
std::string NotPressableLine(const ScreenAction& action, const std::string& why);

// Whether a transfer or a background scene load is under way: work that takes real time, which
// headless frames (taking none) must give it.
bool BackgroundWorkPending(Engine& engine);
// True while a transfer is under way.
bool TransferPending(Engine& engine);

// One attempt at `action` on the picture `ui` laid out last: empty when made, else why not. The
// back key goes to what the front end shows over the game first (an advert, the settings), else
// it is held down in the controls, to be let go after kBackKeyFrames frames.
std::string TryScreenAction(FrontendUi& ui, const ScreenAction& action);

class ScriptedPresses {
  public:
    struct Pacing {
        bool waitForMainMenu = true;               // start once the main menu is up (and a frame more)
        int framesAfterPress = kFramesAfterPress;  // before the next press (the back key's frames within)
    };

    ScriptedPresses(Engine& engine, FrontendUi& ui, std::vector<ScreenAction> actions, Pacing pacing);
    ScriptedPresses(Engine& engine, FrontendUi& ui, std::vector<ScreenAction> actions)
        : ScriptedPresses(engine, ui, std::move(actions), Pacing{}) {}

    // Before each frame, on the picture laid out last: makes the next press when it is due and
    // pressable, or gives up on it once its patience is spent.
    void BeforeFrame();
    // After each frame of `dt` seconds: counts the wait and the frames after a press.
    void AfterFrame(float dt);

    // Stops waiting for the main menu: the next press is tried on what is shown now, with its
    // patience (a headless run whose frames ran out before the menu came up).
    void StartNow() {
        if (state_ == State::WaitingForMenu) state_ = State::Trying;
    }

    // Every press made and its frames after it run, or one given up on.
    bool Finished() const { return state_ == State::Done || failed_.has_value(); }
    // Started (the main menu was up) and not finished: a runner keeps framing until it is.
    bool UnderWay() const { return state_ != State::WaitingForMenu && !Finished(); }
    // The press given up on, with the hit-test's last answer.
    const std::optional<std::pair<ScreenAction, std::string>>& failure() const { return failed_; }

    // Each press once its frames after it have run (headless prints the screen then).
    std::function<void(const ScreenAction&)> onMade;

  private:
    enum class State { WaitingForMenu, Settling, Trying, Done };
    void Made();

    Engine& engine_;
    FrontendUi& ui_;
    std::vector<ScreenAction> actions_;
    Pacing pacing_;
    State state_ = State::WaitingForMenu;
    size_t next_ = 0;        // the action tried next
    int settleFrames_ = 0;   // frames still to run after the press made last
    int backKeyFrames_ = 0;  // frames the back key is still held
    float waited_ = 0;       // seconds of frames the next press has waited for its widget
    std::optional<std::chrono::steady_clock::time_point> firstTry_;
    std::optional<std::pair<ScreenAction, std::string>> failed_;
};

}  // namespace velmora::app
