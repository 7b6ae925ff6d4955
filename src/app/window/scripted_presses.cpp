// Presses made in order, a frame at a time.
#include "app/window/scripted_presses.h"

#include <algorithm>

#include "platform/http/http_client.h"
#include "scenes/scenes.h"

namespace velmora::app {

std::string NotPressableLine(const ScreenAction& action, const std::string& why) {
    return "not pressable: " + action.name + " (" + why + ")";
}

bool TransferPending(Engine& engine) {
    const auto* http = engine.Get<HttpClient>();
    return http && http->ActiveCount() > 0;
}

bool BackgroundWorkPending(Engine& engine) {
    // Both scenes' loading panels are shown for as long as their scene loads.
    return TransferPending(engine) || engine.Find("LoadingPanel") != nullptr;
}

std::string TryScreenAction(FrontendUi& ui, const ScreenAction& action) {
    if (action.backKey) {
        if (!ui.Back()) ui.controls().HoldKey(KeyCode::Escape, true);
        return {};
    }
    return action.text ? ui.TypeInto(action.name, *action.text) : ui.TapWidget(action.name);
}

ScriptedPresses::ScriptedPresses(Engine& engine, FrontendUi& ui, std::vector<ScreenAction> actions,
                                 Pacing pacing)
    : engine_(engine), ui_(ui), actions_(std::move(actions)), pacing_(pacing) {
    if (actions_.empty())
        state_ = State::Done;
    else if (!pacing_.waitForMainMenu)
        state_ = State::Trying;
}

void ScriptedPresses::BeforeFrame() {
    if (state_ == State::WaitingForMenu && engine_.activeScene().name == scenes::kMainMenuScene) {
        state_ = State::Settling;  // a frame more for the menu's first picture
        settleFrames_ = 1;
    }
    if (state_ != State::Trying) return;
    const ScreenAction& action = actions_[next_];
    if (!firstTry_) firstTry_ = std::chrono::steady_clock::now();
    std::string why = TryScreenAction(ui_, action);
    if (why.empty()) {
        ++next_;
        waited_ = 0;
        firstTry_.reset();
        backKeyFrames_ = action.backKey ? kBackKeyFrames : 0;
        settleFrames_ = std::max(pacing_.framesAfterPress, backKeyFrames_);
        state_ = State::Settling;
        if (settleFrames_ == 0) Made();
        return;
    }
    // A scene load or a transfer under way (the mission's first navigation build on a fresh
    // store) takes real time, however fast the frames run: a player waits it out.
    if (waited_ >= kPressPatienceSeconds || engine_.application.QuitRequested() ||
        std::chrono::steady_clock::now() - *firstTry_ >= kBackgroundPatience)
        failed_.emplace(action, std::move(why));
}

void ScriptedPresses::AfterFrame(float dt) {
    if (state_ == State::Trying) {
        if (!BackgroundWorkPending(engine_)) waited_ += dt;
        return;
    }
    if (state_ != State::Settling) return;
    if (backKeyFrames_ > 0 && --backKeyFrames_ == 0) ui_.controls().HoldKey(KeyCode::Escape, false);
    if (--settleFrames_ <= 0) Made();
}

void ScriptedPresses::Made() {
    // The first settling follows the main menu's appearance, not a press.
    if (next_ > 0 && onMade) onMade(actions_[next_ - 1]);
    state_ = next_ < actions_.size() ? State::Trying : State::Done;
}

}  // namespace velmora::app
