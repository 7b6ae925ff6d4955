// The enemies of each mission's group: zombies or criminals by the mission's data, hunting the
// player, walking their group's route, or guarding where they stand.
#include "scenes/gameplay_scene.h"

#include <algorithm>
#include <cmath>

#include "ai/ai.h"
#include "ai/npc_kinds.h"
#include "platform/core/log.h"
#include "platform/navigation/navigation_system.h"
#include "platform/navigation/navmesh.h"
#include "scenes/scene_builder.h"
#include "shooter/waypoint_group.h"

namespace velmora::scenes {
namespace {

const NpcKinds& Kinds() {
    static const NpcKinds kinds = LoadNpcKinds(AssetsDir() / "npcs.json");
    return kinds;
}

}  // namespace

void PlaceEnemyGroup(Engine& engine, GameObject& group, const nlohmann::json& enemies, int count,
                     NpcRegistry& /*registry*/, GameObject* player) {
    const std::string kindName = enemies.value("kind", "zombie");
    const NpcKind* kind = Kinds().Find(kindName);
    if (!kind) {
        Debug::LogError("Mission data names an enemy kind '" + kindName +
                        "' that assets/npcs.json does not have");
        return;
    }
    const std::string mode = enemies.value("mode", "hunt");
    const float radius = enemies.value("radius", 6.0f);
    WaypointGroup* route = group.GetComponentInChildren<WaypointGroup>(true);
    const Vec3 centre = group.transform.position();
    const auto* navigation = engine.Get<NavigationSystem>();
    const NavMesh* mesh = navigation ? navigation->navMesh() : nullptr;
    for (int i = 0; i < count; ++i) {
        const float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(std::max(count, 1));
        Vec3 feet = centre + Vec3{radius * std::cos(angle), 0, radius * std::sin(angle)};
        // A spot a car or a crate takes (of either environment: the mesh keeps clear of both)
        // gives way to the nearest free one.
        NavMeshHit free;
        if (mesh && !mesh->SamplePosition(feet, 0.3f, free) && mesh->SamplePosition(feet, 4, free))
            feet = free.position;
        // Guards face out of the group, the way a guard watches the streets, and every second one
        // in, watching the others' backs: a player walking up from any side is in someone's view.
        const float outward = glm::degrees(std::atan2(std::cos(angle), std::sin(angle)));
        const bool watchesBacks = mode == "guard" && i % 2 == 1;
        const Quat facing = Euler(0, watchesBacks ? outward + 180 : outward, 0);
        AI* ai = BuildNpc(engine, *kind, kindName + std::to_string(i + 1), feet, facing, &group);
        if (!ai) continue;
        ai->playerObj = player;
        if (mode == "hunt") {
            ai->huntPlayer = true;
        } else if (mode == "patrol" && route) {
            ai->huntPlayer = false;
            ai->waypointGroup = route;
        } else {
            ai->huntPlayer = false;
            ai->standWatch = true;
        }
    }
}

void PlaceHunterCrowd(Engine& engine, GameObject& group, const nlohmann::json& enemies, int count,
                      GameObject* player) {
    const std::string kindName = enemies.value("kind", "zombie");
    const NpcKind* kind = Kinds().Find(kindName);
    if (!kind) return;
    constexpr float kSpacing = 1.5f;
    const Vec3 centre = group.transform.position();
    const auto* navigation = engine.Get<NavigationSystem>();
    const NavMesh* mesh = navigation ? navigation->navMesh() : nullptr;
    int placed = 0;
    for (float radius = enemies.value("radius", 6.0f); placed < count; radius += kSpacing) {
        const int ring = std::max(1, static_cast<int>(6.2831853f * radius / kSpacing));
        for (int i = 0; i < ring && placed < count; ++i, ++placed) {
            const float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(ring);
            Vec3 feet = centre + Vec3{radius * std::cos(angle), 0, radius * std::sin(angle)};
            NavMeshHit free;
            if (mesh && !mesh->SamplePosition(feet, 0.3f, free) && mesh->SamplePosition(feet, 4, free))
                feet = free.position;
            AI* ai = BuildNpc(engine, *kind, kindName + std::to_string(placed + 1), feet, Quat{1, 0, 0, 0},
                              &group);
            if (!ai) continue;
            ai->playerObj = player;
            ai->huntPlayer = true;
        }
    }
}

}  // namespace velmora::scenes
