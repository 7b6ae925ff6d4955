// The NPC brain's idle loops (guarding a spot or following the player, walking a patrol route),
// the movement steps every behaviour uses, and the footsteps and model yaw beside them.
#include "ai/ai.h"
#include "platform/core/engine.h"
#include "shooter/npc_registry.h"
#include "shooter/waypoint_group.h"

namespace velmora {

// ---- movement ----

void AI::TravelToPoint(Vec3 position) {
    if (!attackFinished) return;  // a shot in progress keeps the NPC where it is
    NavMeshAgent* a = agent.Get();
    if (!a) return;
    a->SetDestination(position);
    a->Resume();
    a->speed = speedAmt;
    // Comes after SetDestination() because SetSpeed() shows a moving pose only if the agent has a
    // path.
    SetSpeed(speedAmt);
}

// Chooses the pose and the footstep interval; the agent's own speed is left alone. With walkSpeed
// 1.5, a speed of 1.5 walks and 4 runs, but without a path both count as standing. An interval of
// -1 tells PlayFootSteps() and UpdateModelYaw() that the NPC stands.
void AI::SetSpeed(float speed) {
    const bool moving = agent && agent->hasPath();
    if (speed > walkSpeed && moving) {
        SetAnimState(AnimStates::Run);
        stepInterval = runStepTime;
    } else if (speed > 0 && moving) {
        SetAnimState(AnimStates::Walk);
        stepInterval = walkStepTime;
    } else {
        stepInterval = -1;
        // The idle pose waits until the shot is over and attackTime has passed, so it does not cut
        // the attack pose short.
        if (attackFinished && attackTime < Now()) SetAnimState(AnimStates::Idle);
    }
}

// Walks the route to and fro, with countBackwards holding the direction between calls: four
// waypoints give 0, 1, 2, 3, 2, 1, 0, 1. Turning needs a neighbour, so the route must have at
// least two waypoints; Patrol() settles at a single one before calling this.
GameObject* AI::PickNextWaypoint(GameObject* /*currentWaypoint*/, int curWaypointNumber) {
    const WaypointGroup* group = waypointGroup.Get();
    if (!group) return nullptr;
    const int n = curWaypointNumber;
    if (countBackwards) {
        if (n > 0) return group->At(n - 1);
        countBackwards = false;
        return group->At(1);
    }
    if (n < group->Count() - 1) return group->At(n + 1);
    countBackwards = true;
    return group->At(n - 1);
}

Routine AI::PlayFootSteps() {
    for (;;) {
        if (!footSteps.empty() && stepInterval > 0)
            if (AudioSource* steps = footstepsFx.Get()) {
                steps->pitch = 1;
                steps->volume = footStepVol;
                steps->PlayOneShot(PickClip(footSteps));
            }
        // The interval is read anew after each step, so a change from walk to run is heard from
        // the following step. Standing, the loop looks every frame and the first step sounds
        // without delay.
        if (stepInterval > 0)
            co_await WaitForSeconds{stepInterval};
        else
            co_await NextFrame{};
    }
}

Routine AI::UpdateModelYaw() {
    for (;;) {
        const float goal = stepInterval > 0 ? movingYaw : idleYaw;
        // Turns at 180 degrees per second, so going from 0 to 90 takes half a second instead of a
        // jump.
        yawAmt = Mathf::MoveTowards(yawAmt, goal, Clock().deltaTime * 180);
        if (GameObject* model = objectWithAnims.Get())
            model->transform.SetLocalRotation(AngleAxis(yawAmt, kUp));
        co_await NextFrame{};
    }
}

// ---- steps shared by the idle loops ----

// Hit within the last 6 s, the NPC looks six times as far.
void AI::RangeForHits() {
    // With attackRange 20, a hit at 50 s makes it 120 until 56 s. CanSeeTarget() and
    // SearchRegistry() use the result, so this must run before them in a pass.
    attackRangeAmt = attackedTime + 6 > Now() ? attackRange * 6 : attackRange;
}

// Once per enabling the player can walk through the NPC.
void AI::LetPlayerWalkThrough() {
    const GameObject* player = playerObj.Get();
    const MovementController* body = FPSWalker.Get();
    CapsuleCollider* capsule = body ? body->capsule.Get() : nullptr;
    // collisionState stays false while the player or the capsule is missing, so a later pass tries
    // again.
    if (collisionState || !player || !player->activeInHierarchy() || !capsule) return;
    for (const Ref<Collider>& c : colliders)
        if (Collider* mine = c.Get()) mine->IgnoreCollision(*capsule);
    collisionState = true;
}

// Having a target is not enough: it must be in sight, or something must have been heard. The
// answer rests on what the last CanSeeTarget() left behind.
bool AI::Engaging() const {
    return (target && targetVisible) || heardPlayer || heardTarget;
}

void AI::SearchRegistry() {
    if (NpcRegistry* registry = NPCRegistryComponent.Get())
        registry->FindNearestEnemy(gameObject(), *this, transform().position(), attackRangeAmt, factionNum);
}

void AI::StopStep() {
    speedAmt = 0;
    StopAgent();
    SetSpeed(0);
    if (attackFinished && attackTime < Now()) SetAnimState(AnimStates::Idle);
}

// A follower stops at the player's side, runs when far behind and keeps running for 2 s after.
void AI::FollowStep(bool initializeAnim) {
    const GameObject* player = playerTransform.Get();
    if (!player) return;
    const Vec3 at = player->transform.position();
    const float p = glm::distance(at, transform().position());
    if (p <= pickNextDestDist) {
        StopStep();
        return;
    }
    // With pickNextDestDist 3, the NPC stops within 3, runs beyond 6, and in between drops to a
    // walk once the 2 s are over. The gap keeps it from switching speed at a single distance.
    if (p > 2 * pickNextDestDist) {
        speedAmt = runSpeed;
        lastRunTime = Now();
    } else if (lastRunTime + 2 < Now()) {
        speedAmt = walkSpeed;
    }
    if (initializeAnim) InitializeAnim();
    TravelToPoint(at);
}

// ---- the idle loops ----

Routine AI::StandWatch() {
    for (;;) {
        if (huntPlayer) {
            // SpawnNPC() takes over, and this loop must end so that two do not steer the same NPC.
            StartCoroutine(SpawnNPC());
            co_return;
        }
        RangeForHits();
        LetPlayerWalkThrough();
        CanSeeTarget();
        if (Engaging())
            co_await AttackTarget();
        else
            SearchRegistry();

        if (attackTime < Now()) {
            // An ordered move goes before following. GoToPosition() only sets startPosition and
            // orderedMove; this step does the walking.
            if (!followPlayer || orderedMove) {
                if (glm::distance(startPosition, transform().position()) > pickNextDestDist) {
                    speedAmt = orderedMove ? runSpeed : walkSpeed;
                    InitializeAnim();
                    TravelToPoint(startPosition);
                } else {
                    StopStep();
                }
            } else {
                FollowStep(true);
            }
        }

        if (animInit)
            co_await NextFrame{};
        else
            co_await WaitForSeconds{PassWait()};
    }
}

// Walks the route one pass at a time and hands over to StandWatch() when the route is missing, the
// last waypoint is to be guarded or an ordered move has arrived. Each handover returns at once,
// leaving one loop in charge.
Routine AI::Patrol() {
    for (;;) {
        if (huntPlayer) {
            StartCoroutine(SpawnNPC());
            co_return;
        }

        // The waypoint step: arrive, then pick the next waypoint or settle at the last one.
        const WaypointGroup* group = waypointGroup.Get();
        GameObject* current = curWayPoint.Get();
        if (!group || !current) {
            StartCoroutine(StandWatch());
            co_return;
        }
        const Vec3 w = current->transform.position();
        const float d = glm::distance(w, transform().position());
        const int n = group->IndexOf(current);
        const int c = group->Count();
        // With patrolOnce and four waypoints, index 3 is the one to guard. A lone waypoint is
        // guarded in any case.
        const bool guardIt = (patrolOnce && n == c - 1) || c == 1;
        if (d < pickNextDestDist) {
            if (guardIt) {
                speedAmt = 0;
                // StandWatch() walks back to startPosition, so it has to be this waypoint or the
                // NPC would leave the spot again.
                startPosition = w;
                StartCoroutine(StandWatch());
                co_return;
            }
            curWayPoint = PickNextWaypoint(current, n);
            if (spawned) walkOnPatrol = true;
        }

        RangeForHits();
        LetPlayerWalkThrough();
        CanSeeTarget();
        if (Engaging()) {
            co_await AttackTarget();
            // AttackTarget() can return without having waited, and continue skips the wait at the
            // end of the loop. Without this one the loop could spin within a single frame.
            co_await WaitForSeconds{PassWait()};
            continue;
        }
        SearchRegistry();

        if (attackTime < Now()) {
            if (followPlayer && !orderedMove) {
                FollowStep(false);
            } else if (orderedMove && !followPlayer) {
                // On arrival the NPC stays to guard the ordered spot and does not go back to its
                // route.
                if (glm::distance(startPosition, transform().position()) > pickNextDestDist) {
                    speedAmt = runSpeed;
                    TravelToPoint(startPosition);
                } else {
                    StopStep();
                    StartCoroutine(StandWatch());
                    co_return;
                }
            } else {
                // In the pass that picked a new waypoint it still heads for the one just reached.
                speedAmt = walkOnPatrol ? walkSpeed : runSpeed;
                TravelToPoint(w);
            }
        }

        co_await WaitForSeconds{PassWait()};
    }
}

}  // namespace velmora
