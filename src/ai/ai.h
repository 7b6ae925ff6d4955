// The brain of every non-player character: its data, and its behaviour as routines that share it
// (start-up, perception, watching, patrolling and travelling, chasing and attacking, orders).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "ai/gizmos.h"
#include "platform/animation/animator.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/routine.h"
#include "platform/navigation/navmesh_agent.h"
#include "platform/physics/collider.h"
#include "platform/physics/layers.h"
#include "platform/physics/raycast_hit.h"
#include "shooter/movement_controller.h"
#include "shooter/npc_attack.h"
#include "shooter/npc_damage.h"
#include "shooter/npc_state.h"
#include "shooter/weapon_behaviour.h"
#include "shooter/weapon_set.h"

namespace velmora {

// The layers an NPC's sight ray can hit: the world, the player, the NPCs and the obstacles.
inline constexpr uint32_t kNpcSightMask =
    LayerMask::Bit(Layers::Default) | LayerMask::Bit(Layers::Environment) | LayerMask::Bit(Layers::Player) |
    LayerMask::Bit(Layers::Enemy) | LayerMask::Bit(Layers::Obstacles);
static_assert(kNpcSightMask == 1059841u);

// The time between two passes of the behaviour loops.
inline constexpr float kPassInterval = 0.3f;
// An NPC running at its target that moves less than this in kHeldBackTime is held back.
inline constexpr float kHeadwayDistance = 0.4f;
inline constexpr float kHeldBackTime = 1.0f;

// Values of the animator's integer "AnimState".
namespace AnimStates {
inline constexpr int Idle = 0;
inline constexpr int Walk = 1;
inline constexpr int Run = 2;
inline constexpr int Attack = 3;
}  // namespace AnimStates

// The log line of an NPC that stands off the navigation mesh.
inline constexpr const char* kNoNavmeshMessage =
    "<color=red>NPC can't find Navmesh:</color> Please bake Navmesh for this scene or reposition NPC closer "
    "to navmesh.";

// On the NPC's root object, beside its NavMeshAgent, NpcAttack and NpcDamage. The fields the
// framework shares with the brain live in NpcState (noted in place below); times are seconds of
// game time, distances metres, angles degrees. The scene needs an object named "NPC Manager"
// with the NPC registry, and a main camera with CameraControl.
class AI : public NpcState {
  public:
    // NpcState: spawned, playerObj.
    Ref<GameObject> playerTransform;  // the player's node
    // NpcState: NPCMgrObj.
    Ref<GameObject> weaponObj;  // not read by the brain
    Ref<MovementController> FPSWalker;
    Ref<NpcAttack> NPCAttackComponent;
    Ref<WeaponSet> PlayerWeaponsComponent;
    // The player's current weapon, refreshed whenever the NPC listens for shots.
    Ref<WeaponBehaviour> WeaponBehaviorComponent;
    Ref<NpcDamage> TargetCharacterDamageComponent;  // not read by the brain
    Ref<NpcDamage> CharacterDamageComponent;
    // NpcState: NPCSpawnerComponent, NPCRegistryComponent, TargetAIComponent.
    Ref<NavMeshAgent> agent;
    std::vector<Ref<Collider>> colliders;  // every collider in the NPC's object tree
    bool collisionState = false;           // the player's capsule no longer collides with `colliders`
    Ref<Component> AnimationComponent;     // a legacy animation player; not read by the brain
    Ref<Animator> AnimatorComponent;
    float animSpeed = 0;                // not read by the brain
    bool recycleNpcObjOnDeath = false;  // not read by the brain
    Ref<GameObject> objectWithAnims;    // the animated model; the NPC's own object when left empty
    float randomSpawnChance = 1.0f;     // chance in 0..1 that the NPC stays when created
    float runSpeed = 6.0f;              // m/s
    float walkSpeed = 1.0f;             // m/s
    float walkAnimSpeed = 1.0f;         // not read by the brain
    float runAnimSpeed = 1.0f;          // not read by the brain
    float speedAmt = 1.0f;              // m/s of the next TravelToPoint
    float lastRunTime = 0;              // a follower last had to run after the player
    float idleYaw = 0;                  // model yaw offset while standing
    float movingYaw = 0;                // model yaw offset while moving
    float yawAmt = 0;                   // current model yaw offset
    // NpcState: factionNum, ignoreFriendlyFire, playerAttacked, attackedTime.
    Ref<GameObject> myTransform;  // the NPC's own node
    Vec3 upVec{0, 1, 0};
    // NpcState: huntPlayer.
    bool patrolOnce = false;      // walk the route once and guard its last waypoint
    bool walkOnPatrol = true;     // walk (or run) between waypoints
    Ref<GameObject> curWayPoint;  // the waypoint being walked to
    // NpcState: waypointGroup.
    int firstWaypoint = 1;    // 1-based
    bool standWatch = false;  // guard startPosition instead of patrolling
    // NpcState: followPlayer, followOnUse.
    bool leadPlayer = false;    // not read by the brain
    bool orderedMove = false;   // an ordered move to startPosition is under way
    bool playerFollow = false;  // not read by the brain
    bool animInit = false;
    bool animInitialized = false;
    float commandedTime = 0;        // the last accepted use order
    float talkedTime = 0;           // the last counted use press
    bool countBackwards = false;    // the patrol runs down the waypoint list
    float pickNextDestDist = 2.5f;  // arrival radius at waypoints, at startPosition and at the player
    Vec3 startPosition{0, 0, 0};    // the spot guarded or returned to; where the NPC stood when enabled
    float spawnTime = 0;            // SpawnNPC finished; perception waits 1 s after it
    float vocalVol = 0.7f;
    AudioClipPtr stayFx1, stayFx2;
    AudioClipPtr followFx1, followFx2;
    AudioClipPtr moveToFx1, moveToFx2;  // not played by the brain
    AudioClipPtr jokeFx, jokeFx2;
    int jokeActivate = 33;  // quick use presses before a joke
    float jokePlaying = 0;  // start of the latest joke; -2 x its length when enabled
    int jokeCount = 0;
    std::vector<AudioClipPtr> tauntSnds;
    bool cancelAttackTaunt = false;  // firing cuts the voice off
    float lastTauntTime = 0;
    float tauntDelay = 2.0f;   // least seconds between taunts
    float tauntChance = 0.5f;  // per attack pass once tauntDelay has passed
    float tauntVol = 0.7f;
    std::vector<AudioClipPtr> alertSnds;  // one per engagement
    float alertVol = 0.7f;
    bool alertTaunt = false;       // the current engagement's alert line has played
    Ref<AudioSource> vocalFx;      // added when enabled
    Ref<AudioSource> footstepsFx;  // added when enabled
    std::vector<AudioClipPtr> footSteps;
    float footStepVol = 0.5f;
    float walkStepTime = 1.0f;
    float runStepTime = 1.0f;
    float stepInterval = 0;       // seconds between footsteps; -1 while standing
    float stepTime = 0;           // not read by the brain
    float shootRange = 15;        // fires only at targets nearer than this
    float attackRange = 30;       // sight and engagement range; 2048 in hunt mode
    float listenRange = 30;       // shots are heard within this
    float shotDuration = 0;       // least recovery after a shot
    float shootAnimSpeed = 1.0f;  // not read by the brain
    float attackRangeAmt = 30;    // attackRange, or six times it for 6 s after a hit
    // NpcState: sneakRangeMod.
    float shootAngle = 3.0f;       // fires only at targets this close to its facing
    float delayShootTime = 0.35f;  // wind-up before a shot, also added to the recovery
    float randShotDelay = 0.75f;   // not read by the brain
    // NpcState: eyeHeight.
    bool drawDebugGizmos = false;
    // NpcState: target.
    bool targetVisible = false;
    float lastVisibleTime = 0;  // not read by the brain
    Vec3 targetPos{0, 0, 0};    // the target's aim point at the last sight pass
    float targetRadius = 0;     // not read by the brain
    // NpcState: attackTime.
    bool attackFinished = true;  // false while a shot is in progress
    bool turning = false;        // a RotateTowards turn is running
    bool cancelRotate = false;   // ends the running turn at its next frame
    bool followed = false;       // not read by the brain
    float targetDistance = 0;
    Vec3 targetDirection{0, 0, 1};
    std::vector<RaycastHit> hits;  // of the last sight ray
    bool sightBlocked = false;
    // NpcState: playerIsBehind, targetEyeHeight.
    bool pursueTarget = false;  // the target is the player's lean point
    // NpcState: lastVisibleTargetPosition.
    float timeout = 0;  // an unseen target is pursued until this time
    // NpcState: heardPlayer.
    bool heardTarget = false;
    // NpcState: damaged.
    bool damagedState = false;  // not read by the brain
    float lastDamageTime = 0;   // not read by the brain
    // NpcState: searchMask.
    RaycastHit attackHit;  // the hit on the target of the last clear sight pass

    // Engine callbacks: the enabling steps, and the creation steps (registration, spawn chance).
    void OnEnable() override;
    void Start() override;
    void OnDisable() override;

    // Start-up: waits for the navigation mesh, then starts hunting, patrolling or watching.
    Routine SpawnNPC() override;
    // The first call of the NPC's life sets animInit; every later one clears it.
    void InitializeAnim();

    // Idle loops.
    Routine StandWatch();
    Routine Patrol();

    // Perception: the sight pass (which also hears the player's shots and follows the lean point).
    void CanSeeTarget();
    // Sends the NPC running at its target; `position` is not used.
    void SearchTarget(Vec3 position);

    // Chase and attack.
    Routine AttackTarget();
    Routine Shoot();
    // A timed turn towards `position` at `rotationSpeed` (fraction per second), for at most
    // `turnTimer` seconds; `attacking` aims at the target instead while it can be aimed at.
    Routine RotateTowards(Vec3 position, float rotationSpeed, float turnTimer, bool attacking) override;

    // Movement.
    Routine UpdateModelYaw();
    void TravelToPoint(Vec3 position);
    // The waypoint after the 0-based `curWaypointNumber`, back and forth along the group.
    GameObject* PickNextWaypoint(GameObject* currentWaypoint, int curWaypointNumber);
    // "AnimState" and the footstep interval for moving at `speed` m/s.
    void SetSpeed(float speed);
    Routine PlayFootSteps();

    // Orders.
    void CommandNPC() override;
    void GoToPosition(Vec3 position, bool runToPos) override;
    void ChangeFaction(int factionChange);

    // The debug markers, when drawDebugGizmos is set (nothing otherwise).
    void OnDrawGizmos(Gizmos& out) const;

  private:
    // Steps of the sight pass. A target gone (brain off, object inactive) is forgotten: true.
    bool ForgetGoneTarget();
    // The player heard firing (true: the pass ends there), or followed round a corner.
    bool PerceivePlayer(float now);
    bool HearPlayerFiring(float now, float distance, const MovementController& body);
    void FollowLean(float now, float distance, const MovementController& body);
    // An unalerted NPC does not see a player well behind it; sets playerIsBehind.
    bool PlayerBehind(float now);
    // The sight ray's hits let it through to the target (attackHit set when it reaches it).
    bool SightLineClear();
    // Steps of the chase: the voice lines, the target dropped (gone, or given up after the
    // timeout), and the stand and turn in shooting range.
    void Taunt();
    // One pass of the chase as measured at its start: the distance to the target, and whether the
    // NPC is held back, may fire from where it stands, or is stepping round.
    struct Chase {
        float distance = 0;
        bool heldBack = false, fireFromHere = false, goingRound = false;
    };
    Chase MeasureChase();
    // Runs at the target (or hunts the player); false when the target is out of range, dropped.
    bool Approach(const Chase& chase);
    // The target in sight: the way on, or stand and turn in range.
    void MoveInSight(const Chase& chase);
    void ForgetAttack();
    void GiveUpTarget();
    void StandAndTurn();
    float Now() const;
    // The player's body, the lean point, the player point (where the NPC looks for the player).
    GameObject* LeanPoint() const;
    bool TargetIsPlayer() const;
    bool TargetIsLeanPoint() const;
    float PlayerEyeHeight() const;
    // A voice line on vocalFx, at `volume` when given (else at the source's volume).
    void VoiceLine(const AudioClipPtr& clip, std::optional<float> volume);
    AudioClipPtr PickClip(const std::vector<AudioClipPtr>& clips);
    void SetAnimState(int value);
    void StopAgent();
    // Shared steps of the idle loops.
    void RangeForHits();
    void LetPlayerWalkThrough();
    bool Engaging() const;
    void SearchRegistry();
    void FollowStep(bool initializeAnim);
    void StopStep();
    void FindPlayerFromCamera();
    AudioSource* MakeSource(Ref<AudioSource>& slot, float volume);
    bool IsRunning(RoutineId id) const;
    // The wait between two passes of a loop: kPassInterval, or the NPC's phase the first time.
    float PassWait();
    // True once the NPC, running at its target, has made no headway for a while (a crowd, a
    // narrow way, a corner the path hugs).
    bool HeldBack();
    // Heads for a free place beside the way to the target for a moment, a step round whatever
    // holds the NPC back.
    void GoRound();

    RoutineId footStepsRoutine_;
    RoutineId modelYawRoutine_;
    std::optional<float> phaseWait_;  // drawn at start-up, used by the first wait of a pass
    Vec3 progressFrom_{0, 0, 0};      // where the NPC stood when its headway was last measured from
    float progressSince_ = -1;        // since when; -1 while it is not running at its target
    float detourUntil_ = -1;          // heading round until then
    int detourSide_ = 1;              // the side of the next step round
};

}  // namespace velmora
