// Taps as a player makes them, for the tests of the real scenes: through the front end's hit-test
// without a window, so that a covered, hidden, locked or disabled button cannot be pressed.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "app/window/headless_screen.h"
#include "platform/core/engine.h"

namespace velmora::test {

class PlayerTaps {
  public:
    // The front end's picture of `engine`, made on first use; Reset() before that engine ends.
    app::HeadlessScreen& Screen(Engine& engine) {
        if (!screen_ || engine_ != &engine) {
            std::string error;
            screen_ = app::HeadlessScreen::Open(engine, &error);
            engine_ = &engine;
            EXPECT_TRUE(screen_) << error;
        }
        return *screen_;
    }
    void Reset() {
        screen_.reset();
        engine_ = nullptr;
    }

    // Presses `name` once a tap can (waiting up to 10 s of frames, as a player waits): empty when
    // pressed, else why not.
    std::string Press(Engine& engine, std::string_view name) { return Screen(engine).Press(name); }
    // Only on the picture of now, without waiting.
    std::string PressNow(Engine& engine, std::string_view name) {
        app::HeadlessScreen& screen = Screen(engine);
        screen.Layout();
        return screen.ui().TapWidget(name);
    }
    std::string Type(Engine& engine, std::string_view field, std::string_view text) {
        return Screen(engine).Type(field, text);
    }

    // The device's back key held for the frames the menus and missions count, then let go.
    static void BackKey(Engine& engine) {
        for (int i = 0; i < app::kBackKeyFrames; ++i) {
            engine.input.SetKey(KeyCode::Escape, true);
            engine.Frame(app::HeadlessScreen::kFrame);
        }
        engine.input.SetKey(KeyCode::Escape, false);
        engine.Frame(app::HeadlessScreen::kFrame);
    }

  private:
    std::unique_ptr<app::HeadlessScreen> screen_;
    Engine* engine_ = nullptr;
};

}  // namespace velmora::test
