// Pressing and typing on the front end's picture without a window.
#include "app/window/headless_screen.h"

#include <chrono>
#include <thread>

#include "platform/http/http_client.h"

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

std::unique_ptr<HeadlessScreen> HeadlessScreen::Open(Engine& engine, std::string* error) {
    auto fonts = Fonts::Load(engine.Get<Config>(), error);
    if (!fonts) return nullptr;
    std::unique_ptr<HeadlessScreen> screen(
        new HeadlessScreen(engine, std::make_unique<FrontendUi>(engine, std::move(fonts))));
    screen->Layout();
    return screen;
}

void HeadlessScreen::Layout() {
    list_.Clear();
    ui_->Layout(static_cast<int>(kReferenceCanvasSize.x), static_cast<int>(kReferenceCanvasSize.y), list_);
}

void HeadlessScreen::Frame(float dt) {
    ui_->BeforeFrame();
    engine_.Frame(dt);
    Layout();
}

std::string HeadlessScreen::Act(const ScreenAction& action) {
    Layout();
    std::string why = TryScreenAction(*ui_, action);
    // A scene load or a transfer under way (the mission's first navigation build on a fresh store)
    // takes real time, however fast the frames run: a player waits it out without losing patience.
    const auto started = std::chrono::steady_clock::now();
    for (float waited = 0; !why.empty() && waited < kPressPatienceSeconds &&
                           !engine_.application.QuitRequested() &&
                           std::chrono::steady_clock::now() - started < kBackgroundPatience;) {
        if (BackgroundWorkPending(engine_))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        else
            waited += kFrame;
        Frame(kFrame);
        why = TryScreenAction(*ui_, action);
    }
    if (action.backKey) {
        for (int i = 0; i < kBackKeyFrames; ++i) Frame(kFrame);
        ui_->controls().HoldKey(KeyCode::Escape, false);
    }
    return why;
}

}  // namespace velmora::app
