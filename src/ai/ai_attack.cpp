// The NPC brain's engagement: the chase-and-attack loop with its voice lines, one shot, and the
// timed turn towards a point.
#include "ai/ai.h"
#include "platform/core/engine.h"
#include "shooter/npc_attack.h"

namespace velmora {
namespace {

// The turn to the target in shooting range: the fraction of the turn made per second, and for
// at most how long.
constexpr float kAimTurnSpeed = 20;
constexpr float kAimTurnSeconds = 2;
// A target in sight keeps the NPC on it this long after it was last seen.
constexpr float kSeenAlertSeconds = 6;

}  // namespace

Routine AI::AttackTarget() {
    for (;;) {
        // The scene settles for a second before anybody engages.
        if (Clock().timeSinceLevelLoad < 1) co_await WaitForSeconds{1};

        if (!target || (TargetAIComponent && !TargetAIComponent->IsSwitchedOn() && !huntPlayer)) {
            ForgetAttack();
            co_return;
        }
        Taunt();
        const Chase chase = MeasureChase();
        if (!Approach(chase)) co_return;

        const GameObject* lean = LeanPoint();
        lastVisibleTargetPosition = pursueTarget && lean ? lean->transform.position() : TargetAimPoint();
        CanSeeTarget();

        if (targetVisible) {
            MoveInSight(chase);
            Vec3 v = lastVisibleTargetPosition - EyePoint();
            v.y = 0;
            const float a = Angle(v, transform().forward());
            if ((chase.distance < shootRange || chase.fireFromHere) && a < shootAngle) {
                if (attackFinished) {
                    co_await Shoot();
                    progressSince_ = -1;  // then it tries to close in again
                } else {
                    speedAmt = 0;
                    SetSpeed(0);
                    StopAgent();
                }
            }
        } else if (!huntPlayer && attackFinished) {
            if (timeout <= Now()) {
                GiveUpTarget();
                co_return;
            }
            InitializeAnim();
            speedAmt = runSpeed;
            SetSpeed(runSpeed);
            if (chase.heldBack)
                GoRound();
            else if (!chase.goingRound)
                SearchTarget(transform().position());
        }

        if (animInit)
            co_await NextFrame{};
        else
            co_await WaitForSeconds{PassWait()};
    }
}

AI::Chase AI::MeasureChase() {
    Chase chase;
    chase.distance = glm::distance(transform().position(), target->transform.position());
    // Held back on its way (a crowd in a narrow street, a corner): within its weapon's reach of
    // a target in sight it fires from where it stands; otherwise it steps round.
    const NavMeshAgent* legs = agent.Get();
    chase.heldBack = chase.distance > shootRange && attackFinished && runSpeed > 0 && legs &&
                     legs->hasPath() && HeldBack();
    if (chase.distance <= shootRange) progressSince_ = -1;
    const NpcAttack* weapon = NPCAttackComponent.Get();
    chase.fireFromHere = chase.heldBack && weapon && chase.distance < weapon->range;
    chase.goingRound = detourUntil_ > Now();
    return chase;
}

bool AI::Approach(const Chase& chase) {
    if (huntPlayer) {
        InitializeAnim();
        target = playerTransform;
        speedAmt = runSpeed;
        if (chase.heldBack && !chase.fireFromHere)
            GoRound();
        else if (GameObject* player = playerTransform.Get(); player && !chase.goingRound)
            TravelToPoint(player->transform.position());
        return true;
    }
    if (heardPlayer && (TargetIsPlayer() || TargetIsLeanPoint())) {
        InitializeAnim();
        speedAmt = runSpeed;
        SearchTarget(transform().position());
    }
    if (heardTarget) {
        InitializeAnim();
        speedAmt = runSpeed;
        SearchTarget(transform().position());
    }
    if (chase.distance <= attackRangeAmt) return true;
    target = nullptr;
    speedAmt = walkSpeed;
    return false;
}

void AI::MoveInSight(const Chase& chase) {
    timeout = Now() + kSeenAlertSeconds;
    if (chase.distance > shootRange && !chase.fireFromHere) {
        if (!huntPlayer && chase.heldBack)
            GoRound();
        else if (!huntPlayer && !chase.goingRound)
            SearchTarget(transform().position());
    } else {
        StandAndTurn();
    }
    InitializeAnim();
    speedAmt = runSpeed;  // for the next move; nothing moves now
}

void AI::Taunt() {
    // Taunts once the alert line has played, at most one per tauntDelay.
    if (lastTauntTime + tauntDelay < Now() && Rng().Value() < tauntChance &&
        (alertTaunt || alertSnds.empty()) && !tauntSnds.empty()) {
        VoiceLine(PickClip(tauntSnds), tauntVol);
        lastTauntTime = Now();
    }
    if (!alertTaunt && !alertSnds.empty()) {
        VoiceLine(PickClip(alertSnds), alertVol);
        lastTauntTime = Now();
        alertTaunt = true;
    }
}

void AI::ForgetAttack() {
    heardPlayer = false;
    heardTarget = false;
    damaged = false;
    TargetAIComponent = nullptr;
    timeout = 0;
}

void AI::StandAndTurn() {
    // In shooting range: stand and turn to the target.
    if (!turning)
        StartCoroutine(RotateTowards(lastVisibleTargetPosition, kAimTurnSpeed, kAimTurnSeconds, true));
    speedAmt = 0;
    SetSpeed(0);
    if (NavMeshAgent* a = agent.Get()) a->speed = 0;
}

void AI::GiveUpTarget() {
    // Given up: forget the target and go back to the idle loop.
    heardTarget = false;
    heardPlayer = false;
    alertTaunt = false;
    speedAmt = 0;
    SetSpeed(0);
    StopAgent();
    target = nullptr;
}

// Tells whether the NPC has stayed within kHeadwayDistance of its mark for kHeldBackTime. The
// distance is a straight line, so running in a small circle counts as no headway. A negative
// progressSince_ means no mark is set, and the next call sets one and returns false.
bool AI::HeldBack() {
    const Vec3 at = transform().position();
    const float now = Now();
    if (progressSince_ < 0 || glm::distance(at, progressFrom_) >= kHeadwayDistance) {
        progressFrom_ = at;
        progressSince_ = now;
        return false;
    }
    return now - progressSince_ >= kHeldBackTime;
}

void AI::GoRound() {
    const Vec3 at = transform().position();
    const Vec3 goal = target ? target->transform.position() : at + transform().forward();
    Vec3 ahead = goal - at;
    ahead.y = 0;
    const float distance = glm::length(ahead);
    // A goal almost straight above or below leaves next to no flat direction, and dividing by that
    // length would give a useless one.
    ahead = distance > 0.1f ? ahead / distance : transform().forward();
    const Vec3 side = glm::cross(kUp, ahead) * static_cast<float>(detourSide_);
    detourSide_ = -detourSide_;  // the other side next time
    speedAmt = runSpeed;
    TravelToPoint(at + side * 2.5f + ahead * std::min(distance * 0.5f, 2.5f));
    detourUntil_ = Now() + 1.5f;
    progressSince_ = -1;
}

// attackFinished is the lock for the whole shot: while it is false, TravelToPoint() and
// SearchTarget() return at once. With delayShootTime 0.3 and shotDuration 1, the shot takes
// between 1.6 and 2.35 s.
Routine AI::Shoot() {
    speedAmt = 0;
    // Lowered before SetSpeed(0), which could otherwise switch to the idle pose.
    attackFinished = false;
    SetSpeed(0);
    StopAgent();
    SetAnimState(AnimStates::Attack);
    if (Animator* animator = AnimatorComponent.Get()) animator->SetTrigger("Attack");

    co_await WaitForSeconds{delayShootTime};  // wind-up

    if (NpcAttack* weapon = NPCAttackComponent.Get()) weapon->Fire();
    if (cancelAttackTaunt)
        if (AudioSource* voice = vocalFx.Get()) voice->Stop();
    // The idle loops order no walking until this time has passed, and another NPC's CanSeeTarget()
    // reads it as a recent shot it can hear.
    attackTime = Now() + 2;

    co_await WaitForSeconds{delayShootTime + Rng().Range(shotDuration, shotDuration + 0.75f)};  // recovery

    attackFinished = true;
    SetAnimState(AnimStates::Idle);
}

// Turns over several frames until turnTimer runs out or cancelRotate is set. When attacking it
// follows the target's current aim point; otherwise it keeps to the given position.
Routine AI::RotateTowards(Vec3 position, float rotationSpeed, float turnTimer, bool attacking) {
    const float start = Now();
    SetSpeed(0);
    StopAgent();
    while (Now() < start + turnTimer && !cancelRotate) {
        turning = true;

        Vec3 aim = position;
        if (pursueTarget) {
            aim = lastVisibleTargetPosition;
            if (const GameObject* lean = LeanPoint()) position = lean->transform.position();
        } else if (target && attacking &&
                   (TargetIsPlayer() || (TargetAIComponent && TargetAIComponent->IsSwitchedOn()))) {
            aim = TargetAimPoint();
        }
        lastVisibleTargetPosition = aim;

        const Vec3 dir = aim - transform().position();
        if (dir.x == 0 || dir.z == 0) break;
        const Quat facing = LookRotation(Vec3{dir.x, 0, dir.z});
        // The share of the remaining turn made this frame: speed 20 at 0.02 s gives 0.4. The clamp
        // keeps a long frame, such as 0.1 s giving 2, from turning past the goal.
        const Quat turned =
            glm::slerp(transform().rotation(), facing, Mathf::Clamp01(rotationSpeed * Clock().deltaTime));
        transform().SetRotation(AngleAxis(EulerAngles(turned).y, kUp));

        co_await NextFrame{};
    }
    // The cancel is used up here, so that it does not end the following turn as well.
    cancelRotate = false;
    turning = false;
}

}  // namespace velmora
