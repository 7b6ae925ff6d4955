// The data the gameplay scene is built from, read (and its navigation mesh made) in the background.
#pragma once

#include <any>
#include <filesystem>
#include <memory>

#include <nlohmann/json.hpp>

#include "platform/core/engine.h"
#include "platform/core/scene.h"

namespace velmora {
class NavMesh;
class NpcRegistry;
struct NavMeshGeometry;
}  // namespace velmora

namespace velmora::scenes {

struct GameplayData {
    nlohmann::json city, missions, weapons;
    std::shared_ptr<NavMesh> navMesh;
};

// Reads the city, the missions and the weapons and loads or builds the city's navigation mesh
// (cached in `cacheDir`). Touches no engine: it runs on the background loader.
std::any PrepareGameplayScene(LoadProgress& progress, const std::filesystem::path& cacheDir);
// Where the engine's caches go: the player's data folder (the folder of its settings store; the
// assets are read-only on a phone), or the system's temporary folder for a memory-only store.
std::filesystem::path CacheDir(Engine& engine);
void BuildGameplayScene(Engine& engine, std::any& prepared);
// The static geometry of the city: the ground, its edge walls and the buildings.
NavMeshGeometry CityGeometry(const nlohmann::json& city);

// Fills a mission's enemy group with `count` enemies (their kind and orders from `enemies`).
void PlaceEnemyGroup(Engine& engine, GameObject& group, const nlohmann::json& enemies, int count,
                     NpcRegistry& registry, GameObject* player);
// A benchmark's crowd instead: `count` enemies of the group's kind, all hunting the player, in
// rings round the group's centre 1.5 m apart.
void PlaceHunterCrowd(Engine& engine, GameObject& group, const nlohmann::json& enemies, int count,
                      GameObject* player);

}  // namespace velmora::scenes
