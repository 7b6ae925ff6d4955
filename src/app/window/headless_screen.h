// The front end's picture and pointer without a window: headless runs and tests press buttons and
// type into fields through the same hit-test as a tap in the window, so that what a player cannot
// reach (covered, hidden, locked, not interactable) cannot be pressed here either.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "app/render/draw_list.h"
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

// The line a run prints for a press that a tap could not make: "not pressable: NAME (why)".
std::string NotPressableLine(const ScreenAction& action, const std::string& why);

// Whether a transfer or a background scene load is under way: work that takes real time, which
// headless frames (taking none) must give it.
bool BackgroundWorkPending(Engine& engine);
// True while a transfer is under way.
bool TransferPending(Engine& engine);

class HeadlessScreen {
  public:
    static constexpr float kFrame = 1.0f / 60;

    // Null (and `error` set) when no font can be read.
    static std::unique_ptr<HeadlessScreen> Open(Engine& engine, std::string* error);

    FrontendUi& ui() { return *ui_; }
    // Lays out the picture of the current state (1280x720); its regions take the next taps.
    void Layout();
    // One frame as the window runs it: the front end's step, the engine's frame, the picture.
    void Frame(float dt = kFrame);
    // Makes `action` as soon as a tap can: tries it on the current picture and otherwise steps
    // frames for at most kPressPatienceSeconds, giving background work real time. Empty when it
    // was made, else why not (the last answer of the hit-test).
    std::string Act(const ScreenAction& action);
    std::string Press(std::string_view name) { return Act({std::string(name), std::nullopt}); }
    std::string Type(std::string_view field, std::string_view text) {
        return Act({std::string(field), std::string(text)});
    }

  private:
    HeadlessScreen(Engine& engine, std::unique_ptr<FrontendUi> ui) : engine_(engine), ui_(std::move(ui)) {
        list_.SetShapesKept(false);  // nobody sees this picture: only its regions are used
    }

    Engine& engine_;
    std::unique_ptr<FrontendUi> ui_;
    DrawList list_;
};

// How many frames the back key is held: the menus and missions open their exit dialog on the
// second frame in which they see it down.
inline constexpr int kBackKeyFrames = 2;

// One attempt at `action` on the picture `ui` laid out last: empty when made, else why not. The
// back key goes to what the front end shows over the game first (an advert, the settings), else
// it is held down in the controls; the caller lets it go after kBackKeyFrames frames.
std::string TryScreenAction(FrontendUi& ui, const ScreenAction& action);

}  // namespace velmora::app
