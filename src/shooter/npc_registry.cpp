// The registry of live NPCs and the searches made over it.
#include "shooter/npc_registry.h"

#include <algorithm>
#include <limits>

#include "platform/core/engine.h"
#include "shooter/factions.h"
#include "shooter/movement_controller.h"

namespace velmora {

// Keeps one list of NPC brains and searches it for targets. Entries are weak in effect: a
// reference can become empty, so registering and follower orders prune first, while the search and
// the count skip empty entries. Dying NPCs leave with an event and removed ones without. The enemy
// search compares the nearest hostile NPC with the player and writes its choice straight onto the
// searching brain.
void NpcRegistry::Register(NpcState& npc) {
    Prune();
    for (const Ref<NpcState>& listed : Npcs)
        if (listed == &npc) return;
    Npcs.emplace_back(&npc);
    npc.NPCRegistryComponent = this;
}

bool NpcRegistry::UnregisterNPC(NpcState& npc, bool headShot) {
    for (size_t i = 0; i < Npcs.size(); ++i) {
        if (Npcs[i] == &npc) {
            // Erased before the event, so listeners already see the shorter list and a repeated
            // call for this NPC finds nothing to report.
            Npcs.erase(Npcs.begin() + static_cast<std::ptrdiff_t>(i));
            onEnemyUnregistered.Invoke(npc, headShot);
            return true;
        }
    }
    return false;
}

void NpcRegistry::Forget(NpcState& npc) {
    std::erase_if(Npcs, [&](const Ref<NpcState>& listed) { return !listed || listed == &npc; });
}

int NpcRegistry::Count() const {
    return static_cast<int>(
        std::count_if(Npcs.begin(), Npcs.end(), [](const Ref<NpcState>& n) { return bool(n); }));
}

void NpcRegistry::Prune() {
    std::erase_if(Npcs, [](const Ref<NpcState>& listed) { return !listed; });
}

// The NPC's own player reference wins; only without one is the scene searched, and that result is
// kept for later calls.
MovementController* NpcRegistry::PlayerBody(const NpcState& ai) {
    if (GameObject* player = ai.playerObj.Get()) return player->GetComponent<MovementController>();
    if (!player_) player_ = GetEngine().FindObjectOfType<MovementController>();
    return player_.Get();
}

void NpcRegistry::FindNearestEnemy(GameObject& caller, NpcState& ai, Vec3 position, float radius,
                                   int factionNum) {
    // The nearest hostile NPC inside the radius.
    NpcState* nearest = nullptr;
    float nearestDistance = std::numeric_limits<float>::infinity();
    for (const Ref<NpcState>& listed : Npcs) {
        NpcState* other = listed.Get();
        if (!other || other == &ai || &other->gameObject() == &caller || !other->IsSwitchedOn()) continue;
        if (!Factions::IsHostile(factionNum, other->factionNum)) continue;
        const float d = glm::distance(position, other->transform().position());
        // Both comparisons are strict: an NPC exactly at the radius is left out, and of two
        // equally near the earlier registered one stays.
        if (d < radius && d < nearestDistance) {
            nearest = other;
            nearestDistance = d;
        }
    }

    MovementController* body = PlayerBody(ai);
    GameObject* player = body && body->gameObject().activeInHierarchy() ? &body->gameObject() : nullptr;
    bool playerFound = false;
    if (player && factionNum != Factions::kPlayerSide) {
        float stealth = 1;
        if (!ai.heardPlayer) {
            if (body->prone)
                stealth = ai.sneakRangeMod * 0.75f;
            else if (body->crouched)
                stealth = ai.sneakRangeMod;
        }
        const float d = glm::distance(position, player->transform.position());
        // With a radius of 50 m and a sneakRangeMod of 0.4, a crouching player is found within 20
        // m and a prone one within 15 m, unless already heard.
        playerFound = d < radius * stealth && d < nearestDistance;
    }

    // A hunter takes the player at any distance, even with a hostile NPC nearer. When neither
    // branch applies, the brain keeps its old target.
    if (player && (playerFound || ai.huntPlayer)) {
        ai.target = player;
        ai.TargetAIComponent = nullptr;
        ai.targetEyeHeight = body->CapsuleHeight() * 0.25f;
    } else if (nearest) {
        ai.TargetAIComponent = nearest;
        ai.targetEyeHeight = nearest->eyeHeight;
        ai.target = &nearest->gameObject();
        // Must come last, because TargetAimPoint reads the target and targetEyeHeight written just
        // above.
        ai.lastVisibleTargetPosition = ai.TargetAimPoint();
    }
}

void NpcRegistry::MoveFollowers(Vec3 position, bool runToPos) {
    Prune();
    const std::vector<Ref<NpcState>> snapshot = Npcs;  // an order may change the list
    for (const Ref<NpcState>& listed : snapshot)
        if (NpcState* npc = listed.Get(); npc && npc->followPlayer && npc->IsSwitchedOn())
            npc->GoToPosition(position, runToPos);
}

}  // namespace velmora
