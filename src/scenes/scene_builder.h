// Small helpers the scene builders share: UI objects with their rectangles, and asset files.
#pragma once

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/core/engine.h"
#include "platform/core/math.h"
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
GameObject* UiObject(Engine& engine, GameObject* parent, std::string name, Vec2 anchor, Vec2 offset, Vec2 size);
Text* AddText(GameObject* object, std::string text, int fontSize, Color color = Color::White(),
              TextAlignment alignment = TextAlignment::MiddleCenter);
Image* AddImage(GameObject* object, Color color, std::string sprite = {});

}  // namespace velmora::scenes
