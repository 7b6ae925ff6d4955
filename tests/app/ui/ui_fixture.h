// A small UI on a bare engine and the front end's picture of it, without a window: for the tests
// of tapping, typing, the touch controls and the overlays.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/ui/frontend_ui.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/ui/canvas.h"
#include "scenes/scene_builder.h"

namespace velmora::test {

class UiFixture : public ::testing::Test {
  public:
    static constexpr float kFrame = 1.0f / 60;

    UiFixture() {
        Debug::SetConsoleEnabled(false);
        canvas = NewCanvas("Canvas", 0);
    }
    ~UiFixture() override {
        ui.reset();
        Debug::SetConsoleEnabled(true);
    }

    GameObject* NewCanvas(const std::string& name, int sortOrder) {
        GameObject* c = engine.CreateObject(name);
        c->AddComponent<Canvas>()->sortOrder = sortOrder;
        return c;
    }

    // Makes the front end (after the scene's objects, so that it reads the store as they left it)
    // and lays out the first picture.
    void StartUi() {
        std::string error;
        auto fonts = app::Fonts::Load(nullptr, &error);
        ASSERT_TRUE(fonts) << error;
        ui = std::make_unique<app::FrontendUi>(engine, std::move(fonts));
        engine.Frame(kFrame);
        Draw();
    }

    void Draw() {
        list.Clear();
        ui->Layout(1280, 720, list);
    }
    // One frame as the window runs it: controls into Input, the engine's frame, the picture.
    void Frame() {
        ui->BeforeFrame();
        engine.Frame(kFrame);
        Draw();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }

    Vec2 CentreOf(const std::string& name) {
        const app::HitRegion* r = ui->router().Find(name);
        EXPECT_TRUE(r) << name << " has no region on the screen";
        return r ? r->rect.center() : Vec2{-1, -1};
    }
    void Tap(Vec2 at, int64_t pointer = app::kMousePointer) {
        ui->router().Down(pointer, at);
        ui->router().Up(pointer, at);
    }
    void Tap(const std::string& name) { Tap(CentreOf(name)); }
    bool Drawn(const std::string& text) const { return ui->FindText(text) != nullptr; }

    Engine engine;
    GameObject* canvas = nullptr;
    std::unique_ptr<app::FrontendUi> ui;
    app::DrawList list;
};

}  // namespace velmora::test
