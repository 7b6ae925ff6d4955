// The NPC brain's set-up: enabling, creation with its spawn chance, the start-up routine that
// picks the first behaviour, the animation switch, the debug markers and the small shared steps.
#include "ai/ai.h"

#include <string>

#include "camera/camera_control.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/routine_scheduler.h"
#include "platform/physics/physics_world.h"
#include "shooter/factions.h"
#include "shooter/player_controller.h"
#include "shooter/waypoint_group.h"

namespace velmora {

float AI::Now() const {
    return static_cast<float>(Clock().time);
}

GameObject* AI::LeanPoint() const {
    const MovementController* body = FPSWalker.Get();
    return body ? body->leanObj.Get() : nullptr;
}

bool AI::TargetIsPlayer() const {
    return target && target == playerTransform;
}

bool AI::TargetIsLeanPoint() const {
    const GameObject* lean = LeanPoint();
    return lean && target == lean;
}

float AI::PlayerEyeHeight() const {
    const MovementController* body = FPSWalker.Get();
    return (body ? body->CapsuleHeight() : 2.0f) * 0.25f;
}

void AI::SetAnimState(int value) {
    if (Animator* animator = AnimatorComponent.Get()) animator->SetInteger("AnimState", value);
}

void AI::StopAgent() {
    if (NavMeshAgent* a = agent.Get()) a->Stop();
}

AudioClipPtr AI::PickClip(const std::vector<AudioClipPtr>& clips) {
    if (clips.empty()) return nullptr;
    return clips[static_cast<size_t>(Rng().Range(0, static_cast<int>(clips.size())))];
}

void AI::VoiceLine(const AudioClipPtr& clip, std::optional<float> volume) {
    AudioSource* voice = vocalFx.Get();
    if (!voice || !clip) return;
    if (volume) voice->volume = *volume;
    voice->pitch = Rng().Range(0.94f, 1.0f);
    voice->spatialBlend = 1;
    voice->clip = clip;
    voice->Play();
}

// The player comes from the main camera's view rig, as the gameplay scene holds it; a scene
// without one is told in the log, and the object tagged "Player" stands in.
void AI::FindPlayerFromCamera() {
    Engine& engine = GetEngine();
    CameraControl* rig = nullptr;
    if (GameObject* camera = engine.FindWithTag("MainCamera")) rig = camera->GetComponent<CameraControl>();
    if (!rig) rig = engine.FindObjectOfType<CameraControl>();
    GameObject* player = rig ? rig->playerObj.Get() : nullptr;
    if (!player) player = engine.FindWithTag("Player");
    if (!rig) Debug::LogWarning("NPC '" + gameObject().name + "' found no CameraControl on the main camera");
    playerObj = player;
    playerTransform = player;
    if (!player) return;

    GameObject* weapons = rig ? rig->weaponObj.Get() : nullptr;
    if (!weapons)
        if (const auto* controller = player->GetComponent<PlayerController>())
            weapons = controller->weaponObj.Get();
    PlayerWeaponsComponent = weapons ? weapons->GetComponentInChildren<WeaponSet>(true) : nullptr;
    FPSWalker = player->GetComponent<MovementController>();
}

// Reuses the source an earlier enabling made, so that switching an NPC off and on does not pile
// sources up on it.
AudioSource* AI::MakeSource(Ref<AudioSource>& slot, float volume) {
    AudioSource* source = slot.Get();
    if (!source || &source->gameObject() != &gameObject()) {
        source = gameObject().AddComponent<AudioSource>();
        slot = source;
    }
    source->playOnAwake = false;
    source->spatialBlend = 1;
    source->volume = volume;
    source->pitch = 1;
    source->dopplerLevel = 0;
    source->bypassEffects = true;
    source->bypassListenerEffects = true;
    source->bypassReverbZones = true;
    source->maxDistance = 10;
    source->rolloffMode = RolloffMode::Linear;
    return source;
}

void AI::OnEnable() {
    myTransform = &gameObject();
    upVec = kUp;
    startPosition = transform().position();
    attackedTime = -16;
    timeout = 0;
    if (jokeFx) jokePlaying = -2 * jokeFx->length;
    collisionState = false;

    MakeSource(footstepsFx, footStepVol);
    MakeSource(vocalFx, vocalVol);

    searchMask = kNpcSightMask;

    if (!objectWithAnims) objectWithAnims = &gameObject();
    AnimatorComponent = objectWithAnims->GetComponentInChildren<Animator>(true);

    FindPlayerFromCamera();

    NPCAttackComponent = GetComponent<NpcAttack>();
    CharacterDamageComponent = GetComponent<NpcDamage>();
    colliders.clear();
    for (Collider* c : gameObject().GetComponentsInChildren<Collider>(true)) colliders.emplace_back(c);

    attackRangeAmt = attackRange;
    SetAnimState(AnimStates::Idle);

    if (!spawned) {
        StopAllCoroutines();
        StartCoroutine(SpawnNPC());
    }
}

// Switching off stops every routine, so nothing is left to finish a shot or a turn: an NPC
// switched on again must not wait for them forever.
void AI::OnDisable() {
    attackFinished = true;
    turning = false;
    cancelRotate = false;
}

void AI::Start() {
    NpcState::Start();
    FindPlayerFromCamera();
    agent = GetComponent<NavMeshAgent>();
    if (Rng().Value() > randomSpawnChance) GetEngine().Destroy(&gameObject());
}

void AI::InitializeAnim() {
    if (animInit || animInitialized) {
        animInit = false;
    } else {
        animInit = true;
        animInitialized = true;
    }
}

float AI::PassWait() {
    const float wait = phaseWait_.value_or(kPassInterval);
    phaseWait_.reset();
    return wait;
}

bool AI::IsRunning(RoutineId id) const {
    return id && GetEngine().routines().IsRunning(id.value);
}

Routine AI::SpawnNPC() {
    co_await WaitForSeconds{0.1f};

    agent = GetComponent<NavMeshAgent>();
    if (!agent) {
        Debug::LogWarning("NPC '" + gameObject().name + "' has no NavMeshAgent: it stays where it is");
        co_return;
    }
    agent->SetEnabled(false);
    agent->SetEnabled(true);
    agent->speed = runSpeed;
    agent->acceleration = 60;

    if (!agent->isOnNavMesh()) {
        co_await NextFrame{};
        if (!agent->isOnNavMesh()) {
            Debug::Log(kNoNavmeshMessage);
            co_return;
        }
    }

    spawnTime = Now();
    // Every NPC thinks in its own phase: the first wait between two passes of its loops is a
    // seeded share of that time, so that NPCs woken together spread their passes over its
    // frames instead of all thinking in one of them. Every later wait is the whole time.
    phaseWait_ = Rng().Range(0.0f, kPassInterval);
    // Hunt mode restarts this routine; the side routines of the first start are still running.
    if (!IsRunning(footStepsRoutine_)) footStepsRoutine_ = StartCoroutine(PlayFootSteps());
    if (objectWithAnims.Get() != &gameObject() && !IsRunning(modelYawRoutine_))
        modelYawRoutine_ = StartCoroutine(UpdateModelYaw());

    if (huntPlayer) {
        factionNum = Factions::kHunters;
        target = playerTransform;
        targetEyeHeight = PlayerEyeHeight();
        lastVisibleTargetPosition = TargetAimPoint();
        attackRange = 2048;
        StartCoroutine(AttackTarget());
        speedAmt = runSpeed;
        if (GameObject* player = playerTransform.Get()) TravelToPoint(player->transform.position());
        co_return;
    }

    GameObject* first = waypointGroup ? waypointGroup->At(firstWaypoint - 1) : nullptr;
    if (standWatch || !first) {
        TravelToPoint(startPosition);
        StartCoroutine(StandWatch());
        co_return;
    }
    curWayPoint = first;
    speedAmt = runSpeed;
    startPosition = first->transform.position();
    TravelToPoint(startPosition);
    StartCoroutine(Patrol());
}

void AI::OnDrawGizmos(Gizmos& out) const {
    if (!drawDebugGizmos) return;
    const Vec3 position = transform().position();
    const Vec3 eye = position + upVec * eyeHeight;
    const Vec3 forward = transform().forward();
    const Vec3 right = transform().right();
    const float agentRadius = agent ? agent->radius : 0.5f;

    // The sight line is blocked by anything but the target and the NPC itself.
    bool blocked = false;
    if (PhysicsWorld* world = GetEngine().Get<PhysicsWorld>()) {
        const Vec3 toAim = lastVisibleTargetPosition - eye;
        const float length = glm::length(toAim);
        if (length > 1e-4f) {
            for (const RaycastHit& hit : world->RaycastAll(eye, toAim / length, length, searchMask)) {
                const GameObject* o = hit.gameObject();
                if (!o) continue;
                const bool onTarget = target && o->transform.IsChildOf(target->transform);
                const bool onSelf = o->transform.IsChildOf(transform());
                if (onTarget) break;
                if (!onSelf) {
                    blocked = true;
                    break;
                }
            }
        }
    }
    const Color sight = blocked ? Color::Red() : Color::Green();

    out.DrawSphere(position, 0.2f, Color::Yellow());
    out.DrawSphere(eye, 0.2f, Color::Yellow());
    out.DrawSphere(lastVisibleTargetPosition, 0.2f, sight);
    out.DrawLine(eye, lastVisibleTargetPosition, sight);
    if (target) out.DrawLine(eye, TargetAimPoint(), Color::Yellow());
    out.DrawSphere(eye + forward * 0.6f, 0.2f, Color::Yellow());
    out.DrawSphere(eye + right * agentRadius, 0.2f, Color::Yellow());
    out.DrawSphere(eye - right * agentRadius, 0.2f, Color::Yellow());
}

}  // namespace velmora
