// What the player's taps and typing reach, and the settings panel: the front end without a window.
// ctest labels: frontend
#include "app/ui/frontend_ui.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/ui/ui_fixture.h"
#include "platform/ui/input_field.h"
#include "platform/ui/slider.h"
#include "platform/ui/toggle.h"
#include "scenes/scenes.h"

namespace velmora {
namespace {

using scenes::AddButton;
using scenes::AddImage;
using scenes::UiObject;

class FrontendUiTest : public test::UiFixture {
  protected:
    Button* MakeButton(GameObject* parent, int* presses, Vec2 offset = {0, 0}) {
        return AddButton(engine, parent, "Target", "TARGET", {0.5f, 0.5f}, offset, {300, 80},
                         [presses] { ++*presses; });
    }
};

// What lies over a button decides whether a tap on it presses it.
TEST_F(FrontendUiTest, ATapPressesTheTopmostWidgetOnly) {
    struct Case {
        const char* name;
        std::function<void(FrontendUiTest&, Button&)> arrange;
        bool pressed;
    };
    const std::vector<Case> cases = {
        {"nothing over it", [](FrontendUiTest&, Button&) {}, true},
        {"an opaque panel over it",
         [](FrontendUiTest& t, Button&) {
             AddImage(UiObject(t.engine, t.canvas, "Panel", {0.5f, 0.5f}, {0, 0}, {600, 400}),
                      Color{0, 0, 0, 1});
         },
         false},
        {"a clear panel over it (still a picture)",
         [](FrontendUiTest& t, Button&) {
             AddImage(UiObject(t.engine, t.canvas, "Glass", {0.5f, 0.5f}, {0, 0}, {600, 400}),
                      Color{0, 0, 0, 0});
         },
         false},
        {"a panel switched off over it",
         [](FrontendUiTest& t, Button&) {
             GameObject* p = UiObject(t.engine, t.canvas, "Panel", {0.5f, 0.5f}, {0, 0}, {600, 400});
             AddImage(p, Color{0, 0, 0, 1});
             p->SetActive(false);
         },
         true},
        {"a layout object without a picture over it",
         [](FrontendUiTest& t, Button&) {
             UiObject(t.engine, t.canvas, "Group", {0.5f, 0.5f}, {0, 0}, {600, 400});
         },
         true},
        {"a panel on a canvas drawn below",
         [](FrontendUiTest& t, Button&) {
             t.canvas->GetComponent<Canvas>()->sortOrder = 5;
             AddImage(UiObject(t.engine, t.NewCanvas("Below", 1), "Panel", {0.5f, 0.5f}, {0, 0}, {600, 400}),
                      Color{0, 0, 0, 1});
         },
         true},
        {"a panel on a canvas drawn above",
         [](FrontendUiTest& t, Button&) {
             AddImage(UiObject(t.engine, t.NewCanvas("Above", 9), "Panel", {0.5f, 0.5f}, {0, 0}, {600, 400}),
                      Color{0, 0, 0, 1});
         },
         false},
        {"the button not interactable", [](FrontendUiTest&, Button& b) { b.interactable = false; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (GameObject* o : {engine.Find("Canvas"), engine.Find("Below"), engine.Find("Above")})
            if (o) engine.Destroy(o);
        engine.Frame(kFrame);
        canvas = NewCanvas("Canvas", 0);
        int presses = 0;
        Button* button = MakeButton(canvas, &presses);
        c.arrange(*this, *button);
        StartUi();
        Tap(Vec2{640, 360});
        EXPECT_EQ(presses, c.pressed ? 1 : 0);
    }
}

TEST_F(FrontendUiTest, ATapCountsOnlyWhenLetGoOverTheButtonItStartedOn) {
    int presses = 0;
    MakeButton(canvas, &presses);
    StartUi();
    const Vec2 at = CentreOf("Target");
    const uint64_t key = ui->router().Find("Target")->key;
    ui->router().Down(app::kMousePointer, at);
    EXPECT_TRUE(ui->router().IsPressed(key));  // drawn pressed while held
    ui->router().Move(app::kMousePointer, at + Vec2{400, 0});
    EXPECT_FALSE(ui->router().IsPressed(key));
    ui->router().Up(app::kMousePointer, at + Vec2{400, 0});
    EXPECT_EQ(presses, 0);

    ui->router().Down(app::kMousePointer, at);
    ui->router().Move(app::kMousePointer, at + Vec2{400, 0});
    ui->router().Move(app::kMousePointer, at + Vec2{10, 0});
    ui->router().Up(app::kMousePointer, at + Vec2{10, 0});
    EXPECT_EQ(presses, 1);
}

TEST_F(FrontendUiTest, TypingGoesToTheTappedFieldUntilATapElsewhere) {
    GameObject* o = UiObject(engine, canvas, "Email", {0.5f, 0.3f}, {0, 0}, {520, 56});
    AddImage(o, Color{0.95f, 0.95f, 0.97f, 1});
    auto* field = o->AddComponent<InputField>();
    field->placeholder = "your e-mail address";
    field->characterLimit = 12;
    std::vector<std::string> ended;
    field->onEndEdit.AddListener([&](std::string text) { ended.push_back(text); });
    int presses = 0;
    MakeButton(canvas, &presses, {0, 200});
    StartUi();
    EXPECT_TRUE(Drawn("your e-mail address"));

    ui->TypeText("ignored");  // nothing is focused yet
    EXPECT_EQ(field->text, "");
    Tap("Email");
    ASSERT_EQ(ui->FocusedField(), field);
    ui->TypeText("anna@example.org");  // the field keeps to its limit
    ui->Backspace();
    Draw();
    EXPECT_EQ(field->text, "anna@exampl");
    EXPECT_TRUE(Drawn("anna@exampl"));
    EXPECT_TRUE(ended.empty());

    Tap("Target");
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(ui->FocusedField(), nullptr);
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(ended, std::vector<std::string>{"anna@exampl"});

    // Return ends editing too; the back key first ends editing, then is the game's.
    Tap("Email");
    ui->Submit();
    EXPECT_EQ(ended.size(), 2u);
    Tap("Email");
    EXPECT_TRUE(ui->Back());
    EXPECT_EQ(ended.size(), 3u);
    EXPECT_FALSE(ui->Back());
}

TEST_F(FrontendUiTest, TypedMarkupIsShownAsTyped) {
    GameObject* o = UiObject(engine, canvas, "Name", {0.5f, 0.3f}, {0, 0}, {520, 56});
    AddImage(o, Color{0.95f, 0.95f, 0.97f, 1});
    o->AddComponent<InputField>()->text = "<color=red>x</color>";
    scenes::AddText(UiObject(engine, canvas, "Label", {0.5f, 0.7f}, {0, 0}, {520, 56}),
                    "<color=red>y</color>", 20);
    StartUi();
    EXPECT_TRUE(Drawn("<color=red>x</color>"));
    EXPECT_TRUE(Drawn("y"));
}

TEST_F(FrontendUiTest, ASliderFollowsTheDragAndAToggleFlipsOnATap) {
    GameObject* s = UiObject(engine, canvas, "Volume", {0.5f, 0.4f}, {0, 0}, {400, 40});
    auto* slider = s->AddComponent<Slider>();
    slider->SetRange(0, 10);
    std::vector<float> values;
    slider->onValueChanged.AddListener([&](float v) { values.push_back(v); });
    GameObject* t = UiObject(engine, canvas, "Music", {0.5f, 0.7f}, {0, 0}, {120, 40});
    auto* toggle = t->AddComponent<Toggle>();
    StartUi();

    const PixelRect r = ui->router().Find("Volume")->rect;
    ui->router().Down(app::kMousePointer, {r.min.x, r.center().y});
    EXPECT_EQ(slider->value(), 0);
    ui->router().Move(app::kMousePointer, {r.center().x, r.center().y});
    EXPECT_NEAR(slider->value(), 5, 0.01);
    ui->router().Move(app::kMousePointer, {r.max().x + 100, r.center().y});  // past the end
    EXPECT_EQ(slider->value(), 10);
    ui->router().Up(app::kMousePointer, {r.max().x + 100, r.center().y});
    EXPECT_EQ(values.back(), 10);

    Tap("Music");
    EXPECT_FALSE(toggle->isOn());
    Tap("Music");
    EXPECT_TRUE(toggle->isOn());
}

TEST_F(FrontendUiTest, TheSettingsPanelKeepsThePlayersChoicesInTheStore) {
    // The gear sits beside the main menu's button page.
    engine.RegisterScene({scenes::kMainMenuScene, nullptr, [](Engine& e, std::any&) {
                              GameObject* c = e.CreateObject("Canvas");
                              c->AddComponent<Canvas>();
                              scenes::Panel(e, c, "Main_Menu", true);
                          }});
    engine.LoadScene(scenes::kMainMenuScene);
    StartUi();
    Frame();
    ASSERT_TRUE(ui->SettingsGearShown());
    std::vector<float> volumes;
    ui->onSoundVolume = [&](float v) { volumes.push_back(v); };

    Tap("SettingsGear");
    Draw();
    ASSERT_TRUE(ui->settingsPanel().isOpen());
    EXPECT_FALSE(ui->SettingsGearShown());
    for (const char* label :
         {"SETTINGS", "LOOK SENSITIVITY", "AIM SENSITIVITY", "LOOK RESPONSE", "INVERT LOOK", "AUTO-FIRE",
          "TOUCH CONTROLS", "SOUND VOLUME", "GRAPHICS", "FRAME RATE", "DONE"})
        EXPECT_TRUE(Drawn(label)) << label;

    SettingsStore& store = engine.settings();
    EXPECT_FALSE(store.HasKey(app::PlayerSettings::kInvertLookKey));
    Tap("InvertLook");
    Tap("AutoFire");
    Tap("FrameRate30");
    Tap("QualityLOW");
    EXPECT_EQ(store.GetInt(app::PlayerSettings::kInvertLookKey), 1);
    EXPECT_EQ(store.GetInt(app::PlayerSettings::kAutoFireKey), 0);
    EXPECT_EQ(store.GetInt(app::PlayerSettings::kFrameRateCapKey), 30);
    EXPECT_EQ(store.GetInt(app::PlayerSettings::kGraphicsQualityKey), 0);
    EXPECT_FALSE(store.HasKey(app::PlayerSettings::kLookSensitivityKey));  // only what changed is written

    // A slider is written once, when it is let go.
    Draw();
    const PixelRect volume = ui->router().Find("SoundVolume")->rect;
    ui->router().Down(app::kMousePointer, volume.center());
    ui->router().Move(app::kMousePointer, {volume.min.x - 50, volume.center().y});
    EXPECT_FALSE(store.HasKey(app::PlayerSettings::kSoundVolumeKey));
    EXPECT_EQ(ui->settings().soundVolume, 0);
    ui->router().Up(app::kMousePointer, {volume.min.x - 50, volume.center().y});
    EXPECT_EQ(store.GetFloat(app::PlayerSettings::kSoundVolumeKey), 0);
    EXPECT_EQ(volumes, std::vector<float>{0});

    // The look response sits beside the sensitivities; the touch controls have a page of their own,
    // reached from the first page's row and from its tab.
    Tap("LookCurveGENTLE ACCEL.");
    EXPECT_EQ(store.GetInt(app::PlayerSettings::kLookCurveKey), 1);
    Tap("TouchControls");
    Draw();
    ASSERT_TRUE(ui->settingsPanel().touchPageShown());
    for (const char* label : {"AIMING", "SECOND FIRE BUTTON", "LEFT-HANDED CONTROLS", "CONTROL OPACITY",
                              "SCREEN DENSITY", "AUTO", "EDIT LAYOUT"})
        EXPECT_TRUE(Drawn(label)) << label;
    Tap("AimModeHOLD");
    Tap("SecondFire");
    EXPECT_EQ(store.GetInt(app::PlayerSettings::kAimHoldKey), 1);
    EXPECT_EQ(store.GetInt(app::PlayerSettings::kSecondFireKey), 1);
    Tap("SettingsTabGame");
    Draw();
    EXPECT_FALSE(ui->settingsPanel().touchPageShown());
    Tap("SettingsTabTouch");
    Draw();
    EXPECT_TRUE(ui->settingsPanel().touchPageShown());

    // Taps on the panel do not reach the menu under it; DONE closes it.
    Tap("SettingsClose");
    EXPECT_FALSE(ui->settingsPanel().isOpen());
    // The next run reads what this one chose.
    const app::PlayerSettings again = app::PlayerSettings::Load(store);
    EXPECT_EQ(again, ui->settings());
}

TEST_F(FrontendUiTest, TheBackKeyClosesTheSettingsPanelBeforeTheGameSeesIt) {
    StartUi();
    ui->settingsPanel().Open();
    EXPECT_TRUE(ui->Back());
    EXPECT_FALSE(ui->settingsPanel().isOpen());
    EXPECT_FALSE(ui->Back());
}

TEST_F(FrontendUiTest, TheCanvasCoversTheWholeScreenAtAnyShape) {
    struct Case {
        int w, h;
        float scale;
        Vec2 size;         // canvas units across the whole framebuffer
        float unitsPerMm;  // a 6.4-inch screen of that shape
    };
    for (const Case& c :
         {Case{1280, 720, 1, {1280, 720}, 9.03f}, Case{1920, 1080, 1.5f, {1280, 720}, 9.03f},
          Case{2340, 1080, 1.5f, {1560, 720}, 10.57f}, Case{2048, 1536, 1.6f, {1280, 960}, 9.84f},
          Case{640, 360, 0.5f, {1280, 720}, 9.03f}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const app::CanvasView v = app::CanvasView::Fit(c.w, c.h);
        EXPECT_FLOAT_EQ(v.scale, c.scale);
        EXPECT_NEAR(v.size.x, c.size.x, 1e-3);
        EXPECT_NEAR(v.size.y, c.size.y, 1e-3);
        EXPECT_EQ(v.offset, (Vec2{0, 0}));
        EXPECT_NEAR(v.unitsPerMm, c.unitsPerMm, 0.01);
        EXPECT_EQ(v.ToCanvas(v.ToPixels(Vec2{100, 200})), (Vec2{100, 200}));
    }
    // A density given by the screen wins over the phone's guess; the safe area shrinks the canvas.
    const app::CanvasView tablet = app::CanvasView::Fit(2048, 1536, 264 / 25.4f, SafeArea{0, 64, 0, 32});
    EXPECT_NEAR(tablet.unitsPerMm, 264 / 25.4f / 1.6f, 1e-3);
    EXPECT_EQ(tablet.Safe(), (PixelRect{{0, 40}, {1280, 900}}));

    // Widgets anchored to an edge stay at it; a whole-canvas page covers the whole screen.
    GameObject* page = scenes::Panel(engine, canvas, "Page", true);
    GameObject* corner = scenes::UiObject(engine, page, "Corner", {1, 1}, {-50, -50}, {100, 100});
    GameObject* thumb = scenes::MillimetreObject(engine, page, "Thumb", {1, 1}, {-10, -10}, {10, 10});
    StartUi();
    list.Clear();
    ui->Layout(2340, 1080, list);
    EXPECT_EQ(ScreenRect(*page), (PixelRect{{0, 0}, {1560, 720}}));
    EXPECT_EQ(ScreenRect(*corner).max(), (Vec2{1560, 720}));
    const PixelRect t = ScreenRect(*thumb);
    EXPECT_NEAR(t.size.x, 10 * ui->view().unitsPerMm, 1e-3);
    EXPECT_NEAR(t.center().x, 1560 - 10 * ui->view().unitsPerMm, 1e-3);
    ui->SetScreen(0, SafeArea{90, 0, 60, 30});
    ui->Layout(2340, 1080, list);
    EXPECT_NEAR(ScreenRect(*thumb).center().x, 1520 - 10 * ui->view().unitsPerMm, 1e-3);
    EXPECT_NEAR(ScreenRect(*thumb).center().y, 700 - 10 * ui->view().unitsPerMm, 1e-3);
}

}  // namespace
}  // namespace velmora
