// The front end without its window: lays out each frame's picture (the scenes' canvases, the touch
// controls, the services' overlays, the settings panel), routes the player's pointers and typing,
// and feeds the Input layer. The window and OpenGL sit on top of it (Frontend).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "app/ui/canvas_renderer.h"
#include "app/ui/control_feed.h"
#include "app/ui/layout_editor.h"
#include "app/ui/mini_map.h"
#include "app/ui/player_settings.h"
#include "app/ui/pointer_router.h"
#include "app/ui/service_overlays.h"
#include "app/ui/settings_panel.h"
#include "app/ui/touch_overlay.h"
#include "app/ui/ui_painter.h"
#include "platform/core/engine.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/input_field.h"
#include "shooter/player_controller.h"
#include "shooter/weapon_table.h"

namespace velmora::app {

// What the player last used: the touch controls fade while a mouse, the keys or a gamepad play.
enum class InputKind { Touch, Desktop };

class FrontendUi {
  public:
    // `fonts` must not be null. The player's settings are read from the engine's store.
    FrontendUi(Engine& engine, std::unique_ptr<Fonts> fonts);

    // Just before each game frame: the services' overlays move on and the controls go into Input.
    void BeforeFrame();
    // The picture of the current state for a framebuffer of `width` x `height` pixels, into `list`;
    // its regions become the ones the next pointers reach.
    void Layout(int width, int height, DrawList& list);

    // Why a tap at the centre of the widget of that name, in the latest picture, would not press
    // it: "not on the screen" (hidden or absent), "covered by NAME", "not interactable"; empty
    // when it would.
    std::string WhyNotTappable(std::string_view name) const;
    // Taps that widget at its centre through the player's own path; returns WhyNotTappable, and
    // taps only when it is empty.
    std::string TapWidget(std::string_view name);
    // Taps the input field of that name and types `text` into it as the keyboard does, then
    // ends the edit as Return does; the same answer as TapWidget.
    std::string TypeInto(std::string_view name, std::string_view text);

    // Text entry for the focused field: typed text, backspace, and Return (which ends editing).
    InputField* FocusedField() const { return focused_.Get(); }
    void TypeText(std::string_view text);
    void Backspace();
    void Submit();

    // The back key (Escape): closes what the front end shows over the game (advert, games screen,
    // settings panel) and ends text editing; false when it is the game's to handle.
    bool Back();

    // The screen's density in framebuffer pixels per millimetre (0: taken as a 6.4-inch phone)
    // and its safe-area insets in framebuffer pixels.
    void SetScreen(float pixelsPerMm, SafeArea safePixels) {
        pixelsPerMm_ = pixelsPerMm;
        safePixels_ = safePixels;
    }

    bool TouchControlsShown() const { return touchShown_; }
    void NoteInput(InputKind kind) {
        lastInput_ = kind;
        inputSeen_ = true;
    }
    // The screen takes touches: before any input the player is taken to play by touch.
    void SetTouchScreen(bool touch) { touchScreen_ = touch; }
    InputKind LastInput() const { return lastInput_; }
    // How much of their opacity the touch controls have now (1 after a touch, 0 once the
    // desktop's inputs have played for a moment: then only the look area stays, for the mouse).
    float TouchFade() const { return touchFade_; }
    // The gamepad's focus over menus and panels: moved toward `direction` (x right, y down) to the
    // nearest button that way, and pressed through the same hit-test a tap goes through.
    void MoveFocus(Vec2 direction);
    bool PressFocus();
    // The name of the region the focus is on; empty when none.
    std::string FocusedName() const;
    // The first-time hint over the view: "Click to aim · Esc to pause"; shown only while the
    // desktop's inputs play (or, before any input, on a screen without touch).
    void SetMouseHint(bool shown) { mouseHint_ = shown; }
    bool SettingsGearShown() const { return gearShown_; }

    Engine& engine() { return engine_; }
    Fonts& fonts() { return *fonts_; }
    PointerRouter& router() { return router_; }
    ControlFeed& controls() { return controls_; }
    PlayerSettings& settings() { return settings_; }
    SettingsPanel& settingsPanel() { return settingsPanel_; }
    const TouchOverlay& touch() const { return touch_; }
    LayoutEditor& layoutEditor() { return layoutEditor_; }
    ServiceOverlays& services() { return services_; }
    const CanvasView& view() const { return view_; }
    // What the latest Layout drew as text.
    const std::vector<DrawnText>& texts() const { return texts_; }
    const DrawnText* FindText(std::string_view visible) const;

    // Told when the player changes the sound volume in the settings panel (and once at start).
    std::function<void(float)> onSoundVolume;
    std::function<void(float)> onMusicVolume;

  private:
    void SettingsChanged(const PlayerSettings& before);
    void FieldFocused(InputField& field);
    bool Zoomed() const;
    TouchState PlayState() const;
    // The scene's own buttons that the touch layout places (pause, the health kit), moved where
    // the layout has them for this screen and hand.
    void PlaceSceneControls(const std::vector<const Button*>& sceneButtons);
    void KeepHudInsideSafeArea(const std::vector<Canvas*>& canvases);
    // Lists and hints that name keys or clicks are shown only while the desktop's inputs play.
    void FollowInputKind(const std::vector<Canvas*>& canvases);

    Engine& engine_;
    std::unique_ptr<Fonts> fonts_;
    PlayerSettings settings_;
    PointerRouter router_;
    ControlFeed controls_;
    TouchOverlay touch_{controls_};
    ServiceOverlays services_;
    SettingsPanel settingsPanel_;
    LayoutEditor layoutEditor_;
    std::optional<WeaponTable> weapons_;
    CanvasView view_;
    float pixelsPerMm_ = 0;
    SafeArea safePixels_;
    SafeArea bannerStrips_;  // canvas units, the largest a banner of this mission has taken
    std::vector<DrawnText> texts_;
    Ref<InputField> focused_;
    Ref<PlayerController> player_;
    bool touchShown_ = false;
    InputKind lastInput_ = InputKind::Touch;
    bool inputSeen_ = false;
    bool touchScreen_ = false;
    float touchFade_ = 1;
    double lastLayoutTime_ = -1;
    bool mouseHint_ = false;
    MiniMap miniMap_;
    uint64_t padFocus_ = 0;  // the region the gamepad's focus is on; 0: none
    bool gearShown_ = false;
};

}  // namespace velmora::app
