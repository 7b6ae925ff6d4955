// An NPC's hit points: hits turn it against its attacker, and at 0 it dies, is reported to the
// registry exactly once and its body is laid down (its animator's "Die" trigger, when it has one).
#pragma once

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/physics/collider.h"
#include "shooter/npc_state.h"

namespace velmora {

// Who dealt a blow.
struct DamageSource {
    enum class Kind { World, Player, Npc };
    Kind kind = Kind::World;
    Ref<NpcState> npc;          // the attacking NPC's brain, for Kind::Npc
    Ref<GameObject> playerObj;  // the player, for Kind::Player (found by the victim when empty)
    bool headShot = false;      // the blow struck the head

    static DamageSource Player(GameObject* player, bool head = false) {
        return {Kind::Player, nullptr, player, head};
    }
    static DamageSource Npc(NpcState* attacker) { return {Kind::Npc, attacker, nullptr, false}; }
};

class NpcDamage : public Component {
  public:
    float hitPoints = 100;
    // Hits on this collider (or on any collider of an object tagged "Head") are head shots.
    Ref<Collider> headCollider;
    float headShotMultiplier = 2.5f;  // damage factor of a head shot
    // Seconds of game time the body lies before its object is switched off; below 0 it stays.
    float removeBodyDelay = 8;
    bool dead = false;
    bool killedByHeadShot = false;

    // The death event: raised once, when the hit points fall to 0 or below, before the NPC is
    // unregistered (the kill popups and the skull listen to it).
    Event<> onDeath;

    // True when a hit on `collider` is a head shot.
    bool IsHead(const Collider& collider) const;
    // Takes `damage` hit points (x headShotMultiplier for a head shot). Writes on the brain
    // attackedTime and, when the hit turns the NPC against its attacker, target, targetEyeHeight,
    // TargetAIComponent, playerAttacked and damaged. A dead NPC takes no more damage.
    void ApplyDamage(float damage, const DamageSource& source);

  private:
    void TurnAgainst(NpcState& brain, const DamageSource& source);
    void Die(bool headShot);
    void RemoveBody();
};

}  // namespace velmora
