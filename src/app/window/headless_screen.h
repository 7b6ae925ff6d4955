// The front end's picture and pointer without a window: headless runs and tests press buttons and
// type into fields through the same hit-test as a tap in the window, so that what a player cannot
// reach (covered, hidden, locked, not interactable) cannot be pressed here either.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "app/render/draw_list.h"
#include "app/ui/frontend_ui.h"
#include "app/window/options.h"
#include "app/window/scripted_presses.h"
#include "platform/core/engine.h"

namespace velmora::app {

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
    // Makes `action` as soon as a tap can, as the runners' scripted presses do: tries it on the
    // current picture and otherwise steps frames for at most kPressPatienceSeconds, giving
    // background work real time (the back key is then held for its frames). Empty when it was
    // made, else why not (the last answer of the hit-test).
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

}  // namespace velmora::app
