// Spawning NPCs over time.
#include "shooter/npc_spawner.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "shooter/npc_damage.h"

namespace velmora {

// Runs a coroutine that makes NPCs one at a time while fewer than maxActive are alive, until the
// total is reached. Each pass first drops dead, inactive or vanished NPCs from the list, which
// frees their places. A new NPC gets its settings during instantiation, and its start-up routine,
// rally order and event follow afterwards.
void NpcSpawner::OnEnable() {
    StartCoroutine(SpawnLoop());
}

int NpcSpawner::ActiveCount() {
    std::erase_if(spawnedNpcs, [](const Ref<NpcState>& npc) {
        if (!npc) return true;
        const NpcDamage* damage = npc->gameObject().GetComponent<NpcDamage>();
        return (damage && damage->dead) || !npc->gameObject().activeInHierarchy();
    });
    return static_cast<int>(spawnedNpcs.size());
}

Routine NpcSpawner::SpawnLoop() {
    if (firstSpawnDelay > 0) co_await WaitForSeconds{firstSpawnDelay};
    while (totalToSpawn <= 0 || spawnedCount < totalToSpawn) {
        if (ActiveCount() < maxActive) {
            if (!SpawnOne()) co_return;  // a broken prefab would fail the same way every time
            // The floor keeps a zero or negative spawnDelay from making the loop spin without
            // waiting.
            co_await WaitForSeconds{std::max(spawnDelay, 0.02f)};
        } else {
            // All places are taken, so the loop looks again four times a second for a freed one.
            co_await WaitForSeconds{0.25f};
        }
    }
}

NpcState* NpcSpawner::SpawnOne() {
    if (!npcPrefab) {
        Debug::LogWarning("NPC spawner '" + gameObject().name + "' has no prefab to make NPCs from");
        return nullptr;
    }
    Vec3 at = transform().position();
    if (spawnRadius > 0) {
        const float angle = Rng().Range(0.0f, 6.2831853f);
        // The square root spreads spawns evenly over the disc: with a 10 m radius, a draw of 0.25
        // gives 5 m, and that inner circle holds a quarter of the area.
        const float r = spawnRadius * std::sqrt(Rng().Value());
        at += Vec3{std::cos(angle) * r, 0, std::sin(angle) * r};
    }
    NpcState* npc = nullptr;
    GetEngine().Instantiate([&](Engine& e) {
        GameObject* root = npcPrefab(e);
        if (!root) return root;
        root->transform.SetPosition(at);
        root->transform.SetRotation(transform().rotation());
        npc = root->GetComponentInChildren<NpcState>(true);
        if (npc) {
            npc->spawned = true;
            npc->NPCSpawnerComponent = this;
            if (huntPlayer) npc->huntPlayer = true;
            if (waypointGroup) npc->waypointGroup = waypointGroup;
        }
        return root;
    });
    if (!npc) {
        Debug::LogWarning("NPC spawner '" + gameObject().name + "': its prefab made no NPC");
        return nullptr;
    }
    // Counted only after success, and direct calls count towards totalToSpawn too.
    ++spawnedCount;
    spawnedNpcs.emplace_back(npc);
    npc->StartCoroutine(npc->SpawnNPC());
    if (GameObject* rally = rallyPoint.Get()) npc->GoToPosition(rally->transform.position(), true);
    onSpawned.Invoke(*npc);
    return npc;
}

}  // namespace velmora
