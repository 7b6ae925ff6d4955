// The touch layout editor: the controls as a mission shows them, to drag into place, pinch or
// slide to size and fade one by one, with a reset and the default and left-handed presets.
// Every change goes into the player's settings (and so the store) and the controls at once.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/ui/player_settings.h"
#include "app/ui/ui_painter.h"

namespace velmora::app {

class LayoutEditor {
  public:
    // `changed` is called with the settings as they were before each change, once it is made
    // (a drag or pinch let go, a slider let go, a button tapped).
    LayoutEditor(PlayerSettings& settings, std::function<void(const PlayerSettings& before)> changed)
        : settings_(settings), changed_(std::move(changed)) {}

    bool isOpen() const { return open_; }
    void Open();
    void Close() { open_ = false; }
    // Puts the layout back as it was when the editor opened, and closes it.
    void Cancel();
    // Why the last move was refused ("FIRE WOULD COVER RELOAD"); empty when it was not.
    const std::string& refusal() const { return refusal_; }
    // The heads-up display's pieces as the mission shows them, drawn under the controls so that
    // the player lays the controls out around them.
    std::vector<std::pair<std::string, PixelRect>> hudPieces;
    // The control chosen for the sliders ("Fire", "Stick", ...).
    const std::string& selected() const { return selected_; }

    void Paint(UiPainter& painter);

  private:
    PlayerSettings::ControlTweak& Tweak(const std::string& control) {
        return settings_.controlTweaks[control];
    }
    void ControlEvent(const std::string& control, const PointerEvent& e);
    void PinchEvent(const PointerEvent& e);
    void Begin();
    void Commit();
    void Slider(UiPainter& painter, const PixelRect& r, const std::string& name, const std::string& label,
                float PlayerSettings::ControlTweak::*member, float min, float max);
    void Button(UiPainter& painter, const PixelRect& r, const std::string& name, const std::string& label,
                Color color, std::function<void()> onTap);

    PlayerSettings& settings_;
    std::function<void(const PlayerSettings&)> changed_;
    bool open_ = false;
    std::string selected_ = "Fire";
    float unitsPerMm_ = kPhoneUnitsPerMm;
    // The finger moving the selected control and a second one pinching it, with where each is.
    std::optional<int64_t> grab_, pinch_;
    Vec2 grabAt_{0, 0}, pinchAt_{0, 0};
    float pinchStartDistance_ = 0, pinchStartScale_ = 1;
    std::optional<PlayerSettings> before_;  // the settings when the current change began
    std::optional<PlayerSettings> atOpen_;  // the settings when the editor opened
    std::string refusal_;
    CanvasView view_;
};

}  // namespace velmora::app
