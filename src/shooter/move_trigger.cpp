// The move trigger.
#include "shooter/move_trigger.h"

#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "shooter/npc_registry.h"
#include "shooter/player_controller.h"

namespace velmora {

// Sends the listed NPCs to a goal, or turns them to a point, when a collider belonging to the
// player enters. The player check and the once-only rule sit in OnTriggerEnter; Activate has
// neither, so a direct call acts each time and also uses up a once-only trigger.
void MoveTrigger::OnTriggerEnter(Collider& other) {
    if (!other.gameObject().GetComponentInParent<PlayerController>()) return;
    if (triggerOnce && triggered) return;
    Activate();
}

void MoveTrigger::Activate() {
    triggered = true;
    if (GameObject* g = goal.Get()) {
        const Vec3 to = g->transform.position();
        for (const Ref<NpcState>& listed : npcsToMove)
            if (NpcState* npc = listed.Get(); npc && npc->IsSwitchedOn()) npc->GoToPosition(to, runToGoal);
        // Followers are reached through the registry on the object named "NPC Manager"; without
        // either, only the listed NPCs move.
        if (moveFollowers)
            if (GameObject* manager = GetEngine().Find("NPC Manager"))
                if (NpcRegistry* registry = manager->GetComponent<NpcRegistry>())
                    registry->MoveFollowers(to, runToGoal);
    } else if (GameObject* point = lookAt.Get()) {
        const Vec3 at = point->transform.position();
        for (const Ref<NpcState>& listed : npcsToMove)
            if (NpcState* npc = listed.Get(); npc && npc->IsSwitchedOn())
                npc->StartCoroutine(npc->RotateTowards(at, rotationSpeed, turnTimer, false));
    }
}

}  // namespace velmora
