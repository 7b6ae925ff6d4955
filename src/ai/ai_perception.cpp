// The NPC brain's perception: the sight pass with hearing and leaning, and the run at the target.
#include <cmath>

#include "ai/ai.h"
#include "platform/core/engine.h"
#include "platform/physics/physics_world.h"
#include "shooter/factions.h"

namespace velmora {

void AI::CanSeeTarget() {
    const float now = Now();
    // Settling: the first second after start-up sees nothing.
    if (spawnTime + 1 > now) return;

    // A target that has gone: its brain switched off, its object inactive.
    if ((TargetAIComponent && !TargetAIComponent->IsSwitchedOn()) ||
        (target && !target->activeInHierarchy())) {
        TargetAIComponent = nullptr;
        target = nullptr;
        targetVisible = false;
        heardTarget = false;
        return;
    }

    // The player: heard firing, or aimed at round a corner by the lean point.
    MovementController* body = FPSWalker.Get();
    GameObject* player = playerTransform.Get();
    const bool perceivesPlayer = factionNum != Factions::kPlayerSide || playerAttacked;
    if (perceivesPlayer && body && body->capsule && player) {
        const Vec3 playerPoint = player->transform.position() + upVec * PlayerEyeHeight();
        const float d = glm::distance(EyePoint(), playerPoint);
        if (huntPlayer) {
            target = player;
            targetEyeHeight = PlayerEyeHeight();
        } else if (!heardPlayer && now > body->dropTime + 2.5f && d < listenRange &&
                   (!target || TargetIsPlayer() || TargetIsLeanPoint())) {
            const WeaponSet* weapons = PlayerWeaponsComponent.Get();
            if (WeaponBehaviour* weapon = weapons ? weapons->CurrentWeaponBehaviour() : nullptr) {
                WeaponBehaviorComponent = weapon;
                if (now - weapon->shootStartTime < 2 && !weapon->silentShots) {
                    if (TargetIsLeanPoint()) {
                        targetEyeHeight = 0;
                        pursueTarget = true;
                    } else {
                        target = player;
                        targetEyeHeight = PlayerEyeHeight();
                    }
                    heardPlayer = true;
                    timeout = now + 6;
                    return;
                }
            }
        }
        if (d < attackRangeAmt) {
            GameObject* lean = LeanPoint();
            const float leaning = std::fabs(body->leanAmt);
            if (lean && d > 2 && leaning > 0.1f && TargetIsPlayer() &&
                (attackedTime + 6 > now || heardPlayer)) {
                target = lean;
                targetEyeHeight = 0;
            }
            if ((d < 2 || leaning < 0.1f) && TargetIsLeanPoint()) {
                target = player;
                targetEyeHeight = PlayerEyeHeight();
            }
        }
    }

    // Only the player, the lean point or a live NPC can be looked at.
    const bool npcTarget = TargetAIComponent && TargetAIComponent->IsSwitchedOn();
    if (!target || !(TargetIsPlayer() || TargetIsLeanPoint() || npcTarget)) {
        targetVisible = false;
        return;
    }

    const Vec3 eye = EyePoint();
    targetPos = TargetAimPoint();
    const Vec3 toTarget = targetPos - eye;
    targetDistance = glm::length(toTarget);
    targetDirection = targetDistance > 0 ? toTarget / targetDistance : transform().forward();

    if (targetDistance > attackRangeAmt) {
        targetVisible = false;
        sightBlocked = true;
        return;
    }

    hits.clear();
    if (PhysicsWorld* world = GetEngine().Get<PhysicsWorld>())
        hits = world->RaycastAll(eye, targetDirection, targetDistance, searchMask);
    sightBlocked = false;

    // The blind side: an unalerted NPC does not see a player well behind it.
    const bool alerted = huntPlayer || timeout > now || attackedTime + 6 >= now || heardPlayer;
    const bool sprinting = body && body->sprintActive;
    playerIsBehind = false;
    if (!alerted && !sprinting && (TargetIsPlayer() || TargetIsLeanPoint()) &&
        glm::dot(targetDirection, transform().forward()) < -0.45f) {
        playerIsBehind = true;
        sightBlocked = true;
        targetVisible = false;
        return;
    }

    // The first hit that decides: the world blocks, the target clears, the NPC's own colliders
    // are looked through. A friend the player has not hurt cannot see through the player.
    const bool friendOfPlayer = factionNum == Factions::kPlayerSide && !playerAttacked;
    bool clear = true;
    for (const RaycastHit& hit : hits) {
        const GameObject* o = hit.gameObject();
        if (!o) continue;
        const bool onTarget = o->transform.IsChildOf(target->transform);
        const bool onSelf = o->transform.IsChildOf(transform());
        if (!onTarget && !onSelf) {
            clear = false;
            break;
        }
        if (friendOfPlayer && body && (hit.collider == body->capsule || hit.collider == body->leanCol)) {
            clear = false;
            break;
        }
        if (onTarget) {
            attackHit = hit;
            break;
        }
    }

    if (clear) {
        targetVisible = true;
        pursueTarget = TargetIsLeanPoint();
        return;
    }

    sightBlocked = true;
    // Blocked from an NPC target that fired within the last 2 s nearby: it is heard instead.
    if (npcTarget && !huntPlayer && TargetAIComponent->attackTime > now &&
        glm::distance(transform().position(), TargetAIComponent->transform().position()) < listenRange) {
        heardTarget = true;
        timeout = now + 6;
    }
    targetVisible = false;
}

void AI::SearchTarget(Vec3 /*position*/) {
    if (!attackFinished) return;
    const bool reachable = target && (TargetIsPlayer() || TargetIsLeanPoint() ||
                                      (TargetAIComponent && TargetAIComponent->IsSwitchedOn()));
    if (reachable) {
        if (!huntPlayer) {
            speedAmt = runSpeed;
            TravelToPoint(target->transform.position());
        }
        return;
    }
    damaged = false;
    timeout = 0;
}

}  // namespace velmora
