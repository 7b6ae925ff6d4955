// Small helpers the scene builders share: UI objects with their rectangles, and asset files.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "menus/asyn_loading_screen.h"
#include "platform/audio/audio_clip.h"
#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_rect.h"

namespace velmora::scenes {

// The folder of the game's data: $VELMORA_ASSETS_DIR, else the one beside the sources.
std::filesystem::path AssetsDir();
// Reads a JSON file under the assets folder; a missing or broken file throws with its path.
nlohmann::json LoadAsset(const std::string& relativePath);

// A UI object under `parent`: a rectangle `size` pixels large, at `offset` from the point `anchor`
// (0..1) of the parent's rectangle.
GameObject* UiObject(Engine& engine, GameObject* parent, std::string name, Vec2 anchor, Vec2 offset,
                     Vec2 size);
Text* AddText(GameObject* object, std::string text, int fontSize, Color color = Color::White(),
              TextAlignment alignment = TextAlignment::MiddleCenter);
Image* AddImage(GameObject* object, Color color, std::string sprite = {});
// A button with a plain background and a centred label; `onClick` runs on each press.
Button* AddButton(Engine& engine, GameObject* parent, std::string name, std::string label, Vec2 anchor,
                  Vec2 offset, Vec2 size, std::function<void()> onClick,
                  Color background = Color{0.16f, 0.18f, 0.22f, 0.95f});
// The same with offset and size in millimetres of the real screen, anchored inside its safe area:
// for the controls a thumb must hit.
GameObject* MillimetreObject(Engine& engine, GameObject* parent, const std::string& name, Vec2 anchor,
                             Vec2 offsetMm, Vec2 sizeMm);
// A square button `sizeMm` across, placed the same way.
GameObject* MillimetreButton(Engine& engine, GameObject* parent, const std::string& name,
                             const std::string& label, Vec2 anchor, Vec2 offsetMm, float sizeMm,
                             std::function<void()> onClick,
                             Color background = Color{0.16f, 0.18f, 0.22f, 0.95f});
// A full-screen panel of its own (a page or a dialog), inactive when `shown` is false.
GameObject* Panel(Engine& engine, GameObject* parent, std::string name, bool shown, Vec2 size = {1280, 720},
                  Color background = Color{0, 0, 0, 0});

// A clip the game's sounds are played from, by name and length in seconds.
AudioClipPtr Clip(std::string name, float seconds);

// The loading-screen panel of the menus and the missions: a title, a bar and its percentage,
// hidden until a load starts; loads the gameplay scene or the main menu.
AsynLoadingScreen* AddLoadingPanel(Engine& engine, GameObject* canvas, std::string title);

// The colours of the game's UI.
namespace palette {
inline constexpr Color kGold{0.95f, 0.78f, 0.25f, 1};
inline constexpr Color kNight{0.06f, 0.07f, 0.09f, 1};
inline constexpr Color kDialog{0.09f, 0.1f, 0.13f, 0.97f};
// An image with this sprite shades the screen and draws a dialog frame around its object's children.
inline constexpr const char* kDialogShadeSprite = "dialog_shade";
inline constexpr Color kPrimary{0.78f, 0.2f, 0.16f, 1};
inline constexpr Color kDim{0.7f, 0.72f, 0.76f, 1};
}  // namespace palette

}  // namespace velmora::scenes
