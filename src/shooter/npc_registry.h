// The registry of live NPCs on the scene object named "NPC Manager": registration, the kill report
// to the level, the nearest-enemy search and moves for the NPCs that follow the player.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/math.h"
#include "shooter/npc_state.h"

namespace velmora {

class MovementController;

class NpcRegistry : public Component {
  public:
    // The live NPCs' brains, in registration order.
    std::vector<Ref<NpcState>> Npcs;

    // Raised once for every registered NPC that dies, right after it left Npcs: the NPC and
    // whether the killing hit was a head shot. The level counts its kills from this.
    Event<NpcState&, bool> onEnemyUnregistered;

    // Adds an NPC to Npcs (once, however often it is called).
    void Register(NpcState& npc);
    // A dying NPC: walks Npcs from the first entry and, on finding it, removes it and raises
    // onEnemyUnregistered. An NPC that is not listed (never registered, or already gone) changes
    // nothing, so each registered NPC is reported exactly once. Returns whether it was listed.
    bool UnregisterNPC(NpcState& npc, bool headShot);
    // Takes an NPC off the list without a kill report (an NPC removed from the scene).
    void Forget(NpcState& npc);
    // Live NPCs on the list.
    int Count() const;

    // The nearest-enemy search for `ai`: may aim it at the player or at the nearest hostile NPC
    // within `radius` metres of `position` (writes target, TargetAIComponent, targetEyeHeight and,
    // for an NPC, lastVisibleTargetPosition). The player counts when `factionNum` is not 1 and
    // the player is nearer than both the nearest hostile NPC and radius x the stealth factor:
    // sneakRangeMod while crouching, sneakRangeMod x 0.75 prone, 1 standing or once heard.
    void FindNearestEnemy(GameObject& caller, NpcState& ai, Vec3 position, float radius, int factionNum);

    // Orders every NPC that follows the player to `position`.
    void MoveFollowers(Vec3 position, bool runToPos);

  private:
    void Prune();
    MovementController* PlayerBody(const NpcState& ai);

    Ref<MovementController> player_;  // found once when a caller does not know the player
};

}  // namespace velmora
