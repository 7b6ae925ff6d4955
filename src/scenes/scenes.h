// The game's scenes, in build order: the timed loading screen, the main menu, the gameplay scene.
#pragma once

#include "platform/core/engine.h"

namespace velmora::scenes {

inline constexpr const char* kLoadingScene = "loading";
inline constexpr const char* kMainMenuScene = "mainMenu";
inline constexpr const char* kGameplayScene = "gameplay";

// Registers the three scenes with the engine (build indexes 0, 1, 2).
void RegisterScenes(Engine& engine);

void BuildLoadingScene(Engine& engine);
void BuildMainMenuScene(Engine& engine);

}  // namespace velmora::scenes
