// Pressing and typing on the front end's picture without a window.
#include "app/window/headless_screen.h"

#include <chrono>
#include <thread>

namespace velmora::app {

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
    ScriptedPresses presses(engine_, *ui_, {action}, {.waitForMainMenu = false, .framesAfterPress = 0});
    for (presses.BeforeFrame(); !presses.Finished(); presses.BeforeFrame()) {
        // A transfer's answer takes real time, which a player waits for; a scene load's does
        // not reach the game: no frame runs until it is ready.
        if (TransferPending(engine_)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        engine_.AwaitLoads();
        Frame(kFrame);
        presses.AfterFrame(kFrame);
    }
    return presses.failure() ? presses.failure()->second : std::string();
}

}  // namespace velmora::app
