// What an NPC's brain shares with the framework: the fields the registry, the attack and the damage
// components read and write, and the operations they call on the brain.
#pragma once

#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/routine.h"

namespace velmora {

class NpcRegistry;
class NpcSpawner;
class WaypointGroup;

// The base of every NPC brain. The framework knows an NPC only through this type: the registry
// lists NpcStates, the damage component turns an NpcState against its attacker, the attack
// component fires at its lastVisibleTargetPosition. A brain that overrides Start or OnDestroy
// calls the versions here first: they register the NPC with the registry and take it off again.
class NpcState : public Component {
  public:
    // Set by the spawner on NPCs it makes; such NPCs are started by the spawner, not by enabling.
    bool spawned = false;
    Ref<GameObject> playerObj;
    Ref<GameObject> NPCMgrObj;  // the scene object named "NPC Manager"
    Ref<NpcSpawner> NPCSpawnerComponent;
    Ref<NpcRegistry> NPCRegistryComponent;
    // The brain of the NPC being targeted; empty while the target is the player.
    Ref<NpcState> TargetAIComponent;
    Ref<WaypointGroup> waypointGroup;

    int factionNum = 1;  // 1 is the player's side (see Factions)
    // Hits from the player do not turn this NPC against the player.
    bool ignoreFriendlyFire = false;
    // The player has hurt this NPC; a faction-1 NPC perceives the player only from then on.
    bool playerAttacked = false;
    float attackedTime = -16;  // seconds of game time of the latest hit
    bool huntPlayer = false;
    bool followPlayer = false;
    bool followOnUse = false;  // the player's use action gives this NPC orders
    // Factor on the player's detection distance while the player crouches (x 0.75 more when prone).
    float sneakRangeMod = 0.4f;
    float eyeHeight = 0.4f;  // metres above the NPC's position

    // What the NPC is after: the player's object, the player's lean point, or another NPC's object.
    Ref<GameObject> target;
    bool playerIsBehind = false;
    float targetEyeHeight = 0;  // metres above the target's position that the NPC aims at
    Vec3 lastVisibleTargetPosition{0, 0, 0};
    bool heardPlayer = false;
    // A hit turned the NPC against its attacker; the brain clears it when the pursuit ends.
    bool damaged = false;
    uint32_t searchMask = 0;  // layers the NPC's sight and shots can hit
    float attackTime = -16;   // seconds of game time until which the NPC holds still after a shot

    // Operations the framework calls on the brain.
    // The player used this NPC (it takes orders: followOnUse).
    virtual void CommandNPC() = 0;
    // An ordered move to `position`, running when `runToPos`.
    virtual void GoToPosition(Vec3 position, bool runToPos) = 0;
    // The start-up routine; the spawner starts it on the NPCs it makes.
    virtual Routine SpawnNPC() = 0;
    // A timed turn towards `position`, beside the brain's loops.
    virtual Routine RotateTowards(Vec3 position, float rotationSpeed, float turnTimer, bool attacking) = 0;

    // Finds "NPC Manager" and its registry and adds this NPC to the registry's list.
    void Start() override;
    // Takes a removed NPC off the registry's list without counting a kill.
    void OnDestroy() override;

    // The NPC's eyes: its position + world up x eyeHeight.
    Vec3 EyePoint() const;
    // Where the NPC aims at its target: the target's position + the target's up x targetEyeHeight;
    // lastVisibleTargetPosition when there is no target.
    Vec3 TargetAimPoint() const;
    // Switched on: enabled and in the active hierarchy.
    bool IsSwitchedOn() const { return isActiveAndEnabled(); }
};

}  // namespace velmora
