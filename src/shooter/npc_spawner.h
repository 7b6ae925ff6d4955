// Brings NPCs into a mission over time: makes them from a prefab at its position, marks them as
// spawned, starts them and sends them to a rally point.
#pragma once

#include <functional>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "shooter/npc_state.h"
#include "shooter/waypoint_group.h"

namespace velmora {

class NpcSpawner : public Component {
  public:
    // Makes one NPC (its root object, carrying an NpcState) with the engine given; called inside
    // Engine::Instantiate, so its components wake after the spawner has set their fields.
    std::function<GameObject*(Engine&)> npcPrefab;
    int maxActive = 3;                 // NPCs of this spawner alive at once
    int totalToSpawn = 0;              // 0: no limit
    float spawnDelay = 5;              // seconds of game time between two spawns
    float firstSpawnDelay = 0;         // seconds of game time before the first one
    float spawnRadius = 0;             // metres around the spawner an NPC may appear at
    bool huntPlayer = false;           // the NPCs made hunt the player
    Ref<WaypointGroup> waypointGroup;  // their patrol route, when set
    Ref<GameObject> rallyPoint;        // an ordered move there, running, right after they start

    int spawnedCount = 0;
    std::vector<Ref<NpcState>> spawnedNpcs;  // the live ones

    Event<NpcState&> onSpawned;

    void OnEnable() override;
    // Makes one NPC now, whatever the limits. Null when the prefab made nothing usable.
    NpcState* SpawnOne();
    // Live NPCs made by this spawner.
    int ActiveCount();

  private:
    Routine SpawnLoop();
};

}  // namespace velmora
