// The NPC brain's perception: the sight pass with hearing and leaning, and the run at the target.
#include <cmath>

#include "ai/ai.h"
#include "platform/core/engine.h"
#include "platform/physics/physics_world.h"
#include "shooter/factions.h"

namespace velmora {

namespace {

// The numbers of the sight pass, in seconds of game time and metres.
constexpr float kSettleSeconds = 1;            // after start-up, nothing is seen
constexpr float kDeafAfterDropSeconds = 2.5f;  // after the player lands, shots are not heard
constexpr float kShotHeardSeconds = 2;         // a shot is heard this long after it started
constexpr float kAlertSeconds = 6;             // what is heard or seen keeps the NPC alert this long
constexpr float kAttackedMemorySeconds = 6;    // being hit keeps the NPC alert this long
constexpr float kLeanCloseDistance = 2;        // nearer than this the lean point is not aimed at
constexpr float kLeaningAmount = 0.1f;         // the player leans beyond this much
constexpr float kBehindDot = -0.45f;           // cosine past which the player is behind the NPC

}  // namespace

bool AI::ForgetGoneTarget() {
    // A target that has gone: its brain switched off, its object inactive.
    if ((!TargetAIComponent || TargetAIComponent->IsSwitchedOn()) && (!target || target->activeInHierarchy()))
        return false;
    TargetAIComponent = nullptr;
    target = nullptr;
    targetVisible = false;
    heardTarget = false;
    return true;
}

bool AI::HearPlayerFiring(float now, float distance, const MovementController& body) {
    if (heardPlayer || now <= body.dropTime + kDeafAfterDropSeconds || distance >= listenRange ||
        (target && !TargetIsPlayer() && !TargetIsLeanPoint()))
        return false;
    const WeaponSet* weapons = PlayerWeaponsComponent.Get();
    WeaponBehaviour* weapon = weapons ? weapons->CurrentWeaponBehaviour() : nullptr;
    if (!weapon) return false;
    WeaponBehaviorComponent = weapon;
    if (now - weapon->shootStartTime >= kShotHeardSeconds || weapon->silentShots) return false;
    if (TargetIsLeanPoint()) {
        targetEyeHeight = 0;
        pursueTarget = true;
    } else {
        target = playerTransform;
        targetEyeHeight = PlayerEyeHeight();
    }
    heardPlayer = true;
    timeout = now + kAlertSeconds;
    return true;
}

void AI::FollowLean(float now, float distance, const MovementController& body) {
    // Aimed at round a corner by the lean point while the player leans out, back at the player
    // when close or upright.
    GameObject* lean = LeanPoint();
    const float leaning = std::fabs(body.leanAmt);
    if (lean && distance > kLeanCloseDistance && leaning > kLeaningAmount && TargetIsPlayer() &&
        (attackedTime + kAttackedMemorySeconds > now || heardPlayer)) {
        target = lean;
        targetEyeHeight = 0;
    }
    if ((distance < kLeanCloseDistance || leaning < kLeaningAmount) && TargetIsLeanPoint()) {
        target = playerTransform;
        targetEyeHeight = PlayerEyeHeight();
    }
}

bool AI::PerceivePlayer(float now) {
    // The player: heard firing, or aimed at round a corner by the lean point.
    MovementController* body = FPSWalker.Get();
    GameObject* player = playerTransform.Get();
    const bool perceivesPlayer = factionNum != Factions::kPlayerSide || playerAttacked;
    if (!perceivesPlayer || !body || !body->capsule || !player) return false;
    const Vec3 playerPoint = player->transform.position() + upVec * PlayerEyeHeight();
    const float d = glm::distance(EyePoint(), playerPoint);
    if (huntPlayer) {
        target = player;
        targetEyeHeight = PlayerEyeHeight();
    } else if (HearPlayerFiring(now, d, *body)) {
        return true;
    }
    if (d < attackRangeAmt) FollowLean(now, d, *body);
    return false;
}

bool AI::PlayerBehind(float now) {
    // The blind side: an unalerted NPC does not see a player well behind it.
    const MovementController* body = FPSWalker.Get();
    const bool alerted =
        huntPlayer || timeout > now || attackedTime + kAttackedMemorySeconds >= now || heardPlayer;
    const bool sprinting = body && body->sprintActive;
    playerIsBehind = !alerted && !sprinting && (TargetIsPlayer() || TargetIsLeanPoint()) &&
                     glm::dot(targetDirection, transform().forward()) < kBehindDot;
    return playerIsBehind;
}

bool AI::SightLineClear() {
    // The first hit that decides: the world blocks, the target clears, the NPC's own colliders
    // are looked through. A friend the player has not hurt cannot see through the player.
    const MovementController* body = FPSWalker.Get();
    const bool friendOfPlayer = factionNum == Factions::kPlayerSide && !playerAttacked;
    for (const RaycastHit& hit : hits) {
        const GameObject* o = hit.gameObject();
        if (!o) continue;
        const bool onTarget = o->transform.IsChildOf(target->transform);
        const bool onSelf = o->transform.IsChildOf(transform());
        if (!onTarget && !onSelf) return false;
        if (friendOfPlayer && body && (hit.collider == body->capsule || hit.collider == body->leanCol))
            return false;
        if (onTarget) {
            attackHit = hit;
            return true;
        }
    }
    return true;
}

void AI::CanSeeTarget() {
    const float now = Now();
    if (spawnTime + kSettleSeconds > now) return;
    if (ForgetGoneTarget()) return;
    if (PerceivePlayer(now)) return;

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
    if (PlayerBehind(now)) {
        sightBlocked = true;
        targetVisible = false;
        return;
    }
    if (SightLineClear()) {
        targetVisible = true;
        pursueTarget = TargetIsLeanPoint();
        return;
    }

    sightBlocked = true;
    // Blocked from an NPC target that fired within the last 2 s nearby: it is heard instead.
    if (npcTarget && !huntPlayer && TargetAIComponent->attackTime > now &&
        glm::distance(transform().position(), TargetAIComponent->transform().position()) < listenRange) {
        heardTarget = true;
        timeout = now + kAlertSeconds;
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
