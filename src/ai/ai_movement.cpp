// The simple chaser.
#include "ai/ai_movement.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace velmora {

void Ai_Movement::Start() {
    Player = GetEngine().FindWithTag("Player");
    nav = GetComponent<NavMeshAgent>();
    if (!Player)
        Debug::LogWarning("Ai_Movement on '" + gameObject().name + "' found no object tagged \"Player\"");
    if (!nav) Debug::LogWarning("Ai_Movement on '" + gameObject().name + "' has no NavMeshAgent to steer");
}

void Ai_Movement::Update() {
    const GameObject* player = Player.Get();
    NavMeshAgent* agent = nav.Get();
    // Off the mesh the agent cannot take a destination; it waits until it is placed on it.
    if (!player || !agent || !agent->isOnNavMesh()) return;
    agent->SetDestination(player->transform.position());
}

}  // namespace velmora
