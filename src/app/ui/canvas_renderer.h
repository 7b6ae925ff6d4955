// Draws the scenes' UI: every active Canvas in sort order, its widgets in hierarchy order, and
// lays out the regions that the player's taps reach.
#pragma once

#include <functional>
#include <string_view>

#include "app/ui/ui_painter.h"
#include "platform/core/engine.h"
#include "platform/ui/input_field.h"
#include "shooter/weapon_table.h"

namespace velmora::app {

// The object of the in-mission touch controls (the gameplay scene's panel, switched on while a
// mission runs): while it is active the front end draws its overlay there, at that object's place
// in the drawing order, and feeds Input from it.
inline constexpr std::string_view kTouchControlsObject = "TouchControls";

struct CanvasHooks {
    // Called where the touch controls' object is drawn, after its own widgets.
    std::function<void(UiPainter&, GameObject& controls)> touchControls;
    // A tap focused this field: the front end starts taking typed text for it.
    std::function<void(InputField&)> fieldFocused;
    // Draws the heads-up display's mini-map in its rectangle; empty draws a plain one.
    std::function<void(UiPainter&, const PixelRect&, Color)> miniMap;
    // The weapons' numbers, for the shop's characteristics bars; null draws plain tiles.
    const WeaponTable* weapons = nullptr;
};

// Paints `canvases` (the active scene's, as FindObjectsOfType gives them) in their sort order.
void PaintCanvases(Engine& engine, std::vector<Canvas*> canvases, UiPainter& painter,
                   const CanvasHooks& hooks);

}  // namespace velmora::app
