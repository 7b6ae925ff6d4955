// The enemies of each mission's group. Until the enemies' brains are in the game a group holds
// its spawn points only, so a mission can be entered but not yet won.
#include "scenes/gameplay_scene.h"

#include <cmath>

namespace velmora::scenes {

void PlaceEnemyGroup(Engine& engine, GameObject& group, const nlohmann::json& enemies, NpcRegistry& /*registry*/,
                     GameObject* /*player*/) {
    const int count = enemies.value("count", 0);
    const float radius = enemies.value("radius", 6.0f);
    for (int i = 0; i < count; ++i) {
        const float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(std::max(count, 1));
        GameObject* point = engine.CreateObject("SpawnPoint" + std::to_string(i + 1), &group);
        point->transform.localPosition = {radius * std::cos(angle), 0, radius * std::sin(angle)};
    }
}

}  // namespace velmora::scenes
