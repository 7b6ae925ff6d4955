// The settings panel: a scene-independent overlay opened by the gear button, with the player's
// control, sound, graphics and frame-rate settings.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/ui/player_settings.h"
#include "app/ui/ui_painter.h"

namespace velmora::app {

class SettingsPanel {
  public:
    // `changed` is called with the settings as they were before each change the player made
    // (a toggle tapped, a choice made, a slider let go).
    SettingsPanel(PlayerSettings& settings, std::function<void(const PlayerSettings& before)> changed)
        : settings_(settings), changed_(std::move(changed)) {}

    bool isOpen() const { return open_; }
    void Open() {
        open_ = true;
        page_ = kGamePage;
    }
    void Close() { open_ = false; }
    // The touch controls' own page is up (its tab, or the first page's TOUCH CONTROLS row).
    bool touchPageShown() const { return open_ && page_ == kTouchPage; }
    // Called by the touch page's EDIT LAYOUT button.
    std::function<void()> onEditLayout;

    // The gear button that opens the panel.
    void PaintGear(UiPainter& painter, Vec2 centre);
    // The panel itself, over everything under it, when open.
    void Paint(UiPainter& painter);

  private:
    static constexpr int kGamePage = 0, kKeysPage = 1, kTouchPage = 2;
    void PaintMain(UiPainter& painter, float y);
    void PaintTouch(UiPainter& painter, float y);
    void SliderRow(UiPainter& painter, float y, const std::string& name, const std::string& label,
                   float PlayerSettings::*member, float min, float max, bool percent,
                   const std::function<std::string(float)>& format = {});
    void ButtonRow(UiPainter& painter, float y, const std::string& name, const std::string& label,
                   const std::string& caption, std::function<void()> onTap);
    void ToggleRow(UiPainter& painter, float y, const std::string& name, const std::string& label,
                   bool PlayerSettings::*member);
    void ChoiceRow(UiPainter& painter, float y, const std::string& name, const std::string& label,
                   const std::vector<std::string>& options, int selected,
                   const std::function<void(int)>& choose);
    void Change(const std::function<void(PlayerSettings&)>& change);
    // The second page: music, the gamepad and the desktop's keys.
    void PaintKeysPage(UiPainter& painter, float firstRow);
    void PaintTabs(UiPainter& painter);

    PlayerSettings& settings_;
    std::function<void(const PlayerSettings&)> changed_;
    bool open_ = false;
    PixelRect frame_;           // the dialog, centred on the screen of the latest frame
    int page_ = kGamePage;      // the game's settings; music, gamepad and keys; the touch controls
    PlayerSettings dragStart_;  // the settings when a slider was taken hold of
    bool dragging_ = false;
};

}  // namespace velmora::app
