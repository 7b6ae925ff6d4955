// NPC hit points, the turn against an attacker, and death.
#include "shooter/npc_damage.h"

#include "platform/animation/animator.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/navigation/navmesh_agent.h"
#include "platform/physics/layers.h"
#include "shooter/factions.h"
#include "shooter/movement_controller.h"
#include "shooter/npc_attack.h"
#include "shooter/npc_registry.h"

namespace velmora {
namespace {

// Takes hits on an NPC through to its death. A hit lowers the hit points, stamps the brain and may
// point it at the attacker; at 0 or below the NPC dies. Death raises its event, reports to the
// registry, switches off brain, attack and navigation, and moves the whole object tree to the
// Ragdoll layer. The dead flag guards the entry, so later hits change nothing.
void SetLayerInTree(GameObject& object, int layer) {
    object.layer = layer;
    for (Transform* child : object.transform.children()) SetLayerInTree(child->gameObject(), layer);
}

}  // namespace

bool NpcDamage::IsHead(const Collider& collider) const {
    return headCollider == &collider || collider.gameObject().CompareTag("Head");
}

void NpcDamage::ApplyDamage(float damage, const DamageSource& source) {
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // damage.
    if (dead || !(damage > 0)) return;
    // With the default factor a 20-point head shot takes 50, so two of them use up 100 hit points.
    hitPoints -= source.headShot ? damage * headShotMultiplier : damage;
    if (NpcState* brain = gameObject().GetComponent<NpcState>()) {
        brain->attackedTime = static_cast<float>(Clock().time);
        // Runs before the death check, so even a killing hit updates the brain's target and flags.
        TurnAgainst(*brain, source);
    }
    if (hitPoints <= 0) Die(source.headShot);
}

void NpcDamage::TurnAgainst(NpcState& brain, const DamageSource& source) {
    if (brain.huntPlayer) return;  // a hunter is after the player whatever hits it
    if (source.kind == DamageSource::Kind::Player) {
        if (brain.ignoreFriendlyFire) return;
        GameObject* player = source.playerObj ? source.playerObj.Get() : brain.playerObj.Get();
        if (!player) return;
        brain.playerAttacked = true;
        brain.damaged = true;
        brain.TargetAIComponent = nullptr;
        // A player already aimed at (body or lean point) stays aimed at the same way.
        const auto* body = player->GetComponent<MovementController>();
        // While the player leans, the target may be the lean point instead of the body; replacing
        // it would also overwrite the eye height chosen for it.
        const bool leanPoint = body && brain.target && brain.target == body->leanObj;
        if (brain.target != player && !leanPoint) {
            brain.target = player;
            // Measured from the capsule's centre: a 2 m standing capsule gives 0.5 m, which is 1.5
            // m above the feet.
            brain.targetEyeHeight = body ? body->CapsuleHeight() * 0.25f : 0;
        }
    } else if (source.kind == DamageSource::Kind::Npc) {
        NpcState* attacker = source.npc.Get();
        if (!attacker || attacker == &brain) return;
        // Hostility is asked in both directions, and one hostile answer is enough to turn the NPC.
        if (!Factions::IsHostile(brain.factionNum, attacker->factionNum) &&
            !Factions::IsHostile(attacker->factionNum, brain.factionNum))
            return;  // a stray shot from its own side
        brain.damaged = true;
        brain.TargetAIComponent = attacker;
        brain.target = &attacker->gameObject();
        brain.targetEyeHeight = attacker->eyeHeight;
    }
}

void NpcDamage::Die(bool headShot) {
    // Set before the event, so a listener that deals damage to this NPC again cannot start a
    // second death.
    dead = true;
    killedByHeadShot = headShot;
    onDeath.Invoke();

    NpcState* brain = gameObject().GetComponent<NpcState>();
    if (brain) {
        NpcRegistry* registry = brain->NPCRegistryComponent.Get();
        // Covers a brain that holds no registry reference, so that its death can still be
        // reported.
        if (!registry)
            if (GameObject* manager = GetEngine().Find("NPC Manager"))
                registry = manager->GetComponent<NpcRegistry>();
        if (registry)
            registry->UnregisterNPC(*brain, headShot);
        else
            Debug::LogWarning("NPC '" + gameObject().name + "' died with no NPC registry to report to");
        brain->StopAllCoroutines();
        brain->SetEnabled(false);
    }
    if (auto* attack = gameObject().GetComponent<NpcAttack>()) attack->SetEnabled(false);
    // A body stays where it fell.
    if (auto* agent = gameObject().GetComponent<NavMeshAgent>()) agent->SetEnabled(false);
    if (auto* animator = gameObject().GetComponentInChildren<Animator>();
        animator && animator->HasParameter("Die"))
        animator->SetTrigger("Die");
    // The body no longer stops shots, sight lines or the player.
    SetLayerInTree(gameObject(), Layers::Ragdoll);
    // A delay of 0 still schedules the removal; a negative one leaves the body in place for good.
    if (removeBodyDelay >= 0) Invoke(&NpcDamage::RemoveBody, removeBodyDelay);
}

void NpcDamage::RemoveBody() {
    gameObject().SetActive(false);
}

}  // namespace velmora
