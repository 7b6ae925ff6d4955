// One frame of a city level with 20, 200 and 1,000 NPCs: hunters (a sight pass and a new path per
// pass, every agent walking) and guards (the registry's nearest-enemy search every pass), beside
// the same agents, paths and ray casts made directly on Detour and Bullet. The direct frame is
// measured in the same run, outside the benchmark's clock, so the overhead reads as a ratio.
// Hunters' frames are timed in the thread's CPU time (mean, median and worst frame).
#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMeshQuery.h>
#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>

#include <time.h>
#include <algorithm>

#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "ai/ai.h"
#include "ai/npc_kinds.h"
#include "camera/camera_control.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/null_audio_backend.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/navigation/navigation_system.h"
#include "platform/navigation/navmesh.h"
#include "platform/physics/collider.h"
#include "platform/physics/layers.h"
#include "platform/physics/physics_world.h"
#include "shooter/npc_registry.h"
#include "shooter/player_rig.h"

namespace {

using namespace velmora;
using Clock = std::chrono::steady_clock;

constexpr float kHalf = 100;  // the city is 200 x 200 m
constexpr float kFrame = 1.0f / 60;
constexpr int kFramesPerPass = 18;  // the loops wait 0.3 s between passes: 18 frames at 60 a second

struct Building {
    Vec3 centre, size;
};

// Ground and buildings on a grid of streets, each block holding a building of its own size; the
// crossing at the origin is a street.
const std::vector<Building>& CityBlocks() {
    static const std::vector<Building> blocks = [] {
        std::vector<Building> b;
        b.push_back({{0, -0.5f, 0}, {2 * kHalf, 1, 2 * kHalf}});
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> size(5, 8), height(6, 40);
        const int perSide = 18;
        const float pitch = 2 * kHalf / static_cast<float>(perSide);
        for (int i = 0; i < perSide * perSide; ++i) {
            const float x = -kHalf + pitch * (static_cast<float>(i % perSide) + 0.5f);
            const float z = -kHalf + pitch * (static_cast<float>(i / perSide) + 0.5f);
            const float h = height(rng);
            b.push_back({{x, h / 2, z}, {size(rng), h, size(rng)}});
        }
        return b;
    }();
    return blocks;
}

void AddCity(Engine& engine) {
    engine.Instantiate([&](Engine& e) {
        for (const Building& b : CityBlocks()) {
            GameObject* o = e.CreateObject("Building");
            o->layer = Layers::Environment;
            o->transform.SetLocalPosition(b.centre);
            auto* box = o->AddComponent<BoxCollider>();
            box->SetSize(b.size);
            box->SetStatic(true);
        }
        return nullptr;
    });
}

std::shared_ptr<NavMesh> CityMesh() {
    static std::shared_ptr<NavMesh> mesh = [] {
        Debug::SetConsoleEnabled(false);
        NavMeshGeometry g;
        for (const Building& b : CityBlocks()) g.AddBox(b.centre, b.size);
        return NavMesh::Build(g, NavMeshBuildSettings{});
    }();
    return mesh;
}

const NpcKind& Zombie() {
    static const NpcKinds kinds = LoadNpcKinds();
    static const NpcKind zombie = [] {
        const NpcKind* z = kinds.Find("zombie");
        return z ? *z : NpcKind{};
    }();
    return zombie;
}

// Street points where the NPCs start, the same for both sides of a comparison.
std::vector<Vec3> StartPoints(int n) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> across(-kHalf + 2, kHalf - 2);
    std::vector<Vec3> points;
    while (static_cast<int>(points.size()) < n) {
        NavMeshHit hit;
        const Vec3 p{across(rng), 0, across(rng)};
        if (glm::length(Vec2{p.x, p.z}) > 8 && CityMesh()->SamplePosition(p, 0.3f, hit))
            points.push_back(hit.position);
    }
    return points;
}

// The player walks a small circle at the crossing in the middle of the city.
Vec3 PlayerFeetAt(int64_t frame) {
    const float a = static_cast<float>(frame) * kFrame * 0.8f;
    return {1.2f * std::cos(a), 0, 1.2f * std::sin(a)};
}

enum class Mode { Hunters, Guards };

// The level as the game runs it: physics, navigation, sound, the player's rig and view rig, the
// registry and the NPCs built from the zombie kind.
struct Level {
    Level(int n, Mode mode) : mode_(mode) {
        Debug::SetConsoleEnabled(false);
        physics = PhysicsWorld::Install(engine);
        nav = NavigationSystem::Install(engine);
        sound = std::make_shared<NullAudioBackend>(false);  // the headless game keeps no records
        audio = AudioSystem::Install(engine, sound);
        AddCity(engine);
        nav->SetNavMesh(CityMesh());
        rig = BuildPlayerRig(engine, WeaponTable{}, PlayerFeetAt(0) + kUp);
        rig.mainCamera->AddComponent<CameraControl>();
        if (mode == Mode::Guards) rig.controller->Teleport({kHalf - 5, 1, kHalf - 5}, Quat{1, 0, 0, 0});
        engine.Instantiate([&](Engine& e) {
            e.CreateObject("NPC Manager")->AddComponent<NpcRegistry>();
            return nullptr;
        });
        const std::vector<Vec3> starts = StartPoints(n);
        engine.Instantiate([&](Engine& e) {
            for (int i = 0; i < n; ++i) {
                AI* ai = BuildNpc(e, Zombie(), "NPC", starts[static_cast<size_t>(i)],
                                  AngleAxis(static_cast<float>(i * 37 % 360), kUp));
                ai->GetComponent<NpcAttack>()->damage = 0;  // the fight goes on for the whole run
                if (mode == Mode::Guards) {
                    // One side, far from the player: every pass is a sight pass and a search.
                    ai->huntPlayer = false;
                    ai->standWatch = true;
                }
                npcs.push_back(ai);
            }
            return nullptr;
        });
    }
    void Frame() {
        if (mode_ == Mode::Hunters) rig.controller->Teleport(PlayerFeetAt(frame) + kUp, Quat{1, 0, 0, 0});
        engine.Frame(kFrame);
        ++frame;
    }

    Engine engine;
    std::shared_ptr<PhysicsWorld> physics;
    std::shared_ptr<NavigationSystem> nav;
    std::shared_ptr<NullAudioBackend> sound;
    std::shared_ptr<AudioSystem> audio;
    PlayerRig rig;
    std::vector<AI*> npcs;
    int64_t frame = 0;
    Mode mode_;
};

btVector3 Bt(Vec3 v) {
    return {v.x, v.y, v.z};
}

// The same hunters made directly, with the same library set-up the engine uses: a Detour crowd with
// the agents' parameters, the path plans the hunters make (one per NPC per 18 frames, synchronous,
// as the navigation layer makes them), and on a Bullet world holding the city: each NPC's body and
// head volumes moved with its agent, the player's body and lean volumes, the player's sweep down to
// the ground each frame, the hunters' sight rays (all hits, sorted) and, at each 50 Hz step, the
// broadphase's pass for trigger pairs.
struct Direct {
    // The engine's broadphase groups: solids pair only with triggers, of which this level has none.
    static constexpr int kSolidMoving = 1 << 6, kSolidStatic = 1 << 7, kTriggers = (1 << 8) | (1 << 9);

    explicit Direct(int n) : mesh(CityMesh()) {
        broadphase.m_deferedcollide = true;
        world = std::make_unique<btCollisionWorld>(&dispatcher, &broadphase, &config);
        world->setForceUpdateAllAabbs(false);
        for (const Building& b : CityBlocks()) {
            shapes.push_back(std::make_unique<btBoxShape>(Bt(b.size * 0.5f)));
            Add(shapes.back().get(), b.centre, kSolidStatic, 1 << 8);
        }
        const NpcKind& kind = Zombie();
        const float bodyHeight = std::max(kind.bodyHeight - 2 * kind.headRadius, 2 * kind.bodyRadius);
        bodyCentre = bodyHeight * 0.5f;
        headCentre = kind.bodyHeight - kind.headRadius;
        body = std::make_unique<btCapsuleShape>(kind.bodyRadius, bodyHeight - 2 * kind.bodyRadius);
        head = std::make_unique<btSphereShape>(kind.headRadius);
        player = std::make_unique<btCapsuleShape>(0.4f, 1.2f);
        lean = std::make_unique<btSphereShape>(0.25f);

        crowd.reset(dtAllocCrowd());
        crowd->init(std::max(64, 2 * n), 0.5f, mesh->detour());
        dtObstacleAvoidanceParams p = *crowd->getObstacleAvoidanceParams(1);
        p.velBias = 0.5f;
        p.adaptiveDivs = 5;
        p.adaptiveRings = 2;
        p.adaptiveDepth = 2;
        crowd->setObstacleAvoidanceParams(1, &p);
        params.radius = kind.bodyRadius + 0.05f;
        params.height = kind.bodyHeight;
        params.maxAcceleration = 60;
        params.maxSpeed = 3.4f;
        for (const NpcSetting& setting : kind.brain)
            if (setting.field == "runSpeed") params.maxSpeed = static_cast<float>(setting.value);
        params.collisionQueryRange = 0.4f * 12;
        params.pathOptimizationRange = 0.4f * 30;
        params.separationWeight = 2;
        params.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                             DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
        params.obstacleAvoidanceType = 1;
        for (const Vec3& s : StartPoints(n)) {
            crowd->addAgent(&s.x, &params);
            bodies.push_back(Add(body.get(), s + kUp * bodyCentre, kSolidMoving, kTriggers));
            heads.push_back(Add(head.get(), s + kUp * headCentre, kSolidMoving, kTriggers));
        }
        playerBody = Add(player.get(), PlayerFeetAt(0) + kUp, kSolidMoving, kTriggers);
        playerLean = Add(lean.get(), PlayerFeetAt(0) + kUp * 1.8f, kSolidMoving, kTriggers);
    }
    ~Direct() {
        for (auto& o : objects) world->removeCollisionObject(o.get());
        dtFreeCrowd(crowd.release());
    }

    btCollisionObject* Add(btCollisionShape* shape, Vec3 at, int group, int mask) {
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(shape);
        o->getWorldTransform().setOrigin(Bt(at));
        world->addCollisionObject(o.get(), group, mask);
        objects.push_back(std::move(o));
        return objects.back().get();
    }
    void Move(btCollisionObject* o, Vec3 at) {
        o->getWorldTransform().setOrigin(Bt(at));
        world->updateSingleAabb(o);
    }

    void Plan(int i, Vec3 target) {
        dtCrowdAgent* ag = crowd->getEditableAgent(i);
        const float extents[3] = {2, 4.1f, 2};
        dtPolyRef targetRef = 0;
        float targetPos[3];
        dtNavMeshQuery* q = mesh->query();
        if (dtStatusFailed(
                q->findNearestPoly(&target.x, extents, crowd->getFilter(0), &targetRef, targetPos)) ||
            !targetRef)
            return;
        dtPolyRef path[250];
        int count = 0;
        if (dtStatusFailed(q->findPath(ag->corridor.getFirstPoly(), targetRef, ag->npos, targetPos,
                                       crowd->getFilter(0), path, &count, 250)) ||
            count == 0)
            return;
        ag->corridor.setCorridor(targetPos, path, count);
        ag->boundary.reset();
        ag->targetRef = targetRef;
        dtVcopy(ag->targetPos, targetPos);
        ag->targetState = DT_CROWDAGENT_TARGET_VALID;
        ++paths;
    }

    // The player's ground probe: its capsule, a skin thinner, swept a few centimetres down, its own
    // volumes left out.
    void ProbeGround(Vec3 feet) {
        struct Callback : btCollisionWorld::ClosestConvexResultCallback {
            Callback(const btVector3& a, const btVector3& b, const Direct& d)
                : ClosestConvexResultCallback(a, b), direct(d) {}
            bool needsCollision(btBroadphaseProxy* proxy) const override {
                const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
                return o != direct.playerBody && o != direct.playerLean;
            }
            const Direct& direct;
        };
        const btCapsuleShape probe(0.38f, 1.2f);
        const btVector3 from = Bt(feet + kUp), to = Bt(feet + kUp * 0.86f);
        Callback cb(from, to, *this);
        world->convexSweepTest(&probe, btTransform(btQuaternion::getIdentity(), from),
                               btTransform(btQuaternion::getIdentity(), to), cb);
        benchmark::DoNotOptimize(cb.m_closestHitFraction);
    }

    void Frame() {
        const Vec3 feet = PlayerFeetAt(frame);
        fixedTime += kFrame;
        while (fixedTime + 1e-7 >= kFixedStep) {
            fixedTime -= kFixedStep;
            world->computeOverlappingPairs();
        }
        Move(playerBody, feet + kUp);
        Move(playerLean, feet + kUp * 1.8f);
        for (int i = 0; i < static_cast<int>(bodies.size()); ++i) {
            const float* p = crowd->getAgent(i)->npos;
            const Vec3 at{p[0], p[1], p[2]};
            Move(bodies[static_cast<size_t>(i)], at + kUp * bodyCentre);
            Move(heads[static_cast<size_t>(i)], at + kUp * headCentre);
        }
        ProbeGround(feet);
        const Vec3 aim = feet + kUp * 1.5f;
        for (int i = 0; i < static_cast<int>(bodies.size()); ++i) {
            if ((i + frame) % kFramesPerPass != 0) continue;
            const dtCrowdAgent* ag = crowd->getAgent(i);
            const Vec3 at{ag->npos[0], ag->npos[1], ag->npos[2]};
            // A hunter within striking distance stands; otherwise it runs a new path.
            dtCrowdAgentParams p = params;
            p.maxSpeed = glm::distance(at, feet) < 2 ? 0 : params.maxSpeed;
            crowd->updateAgentParameters(i, &p);
            Plan(i, feet + kUp);
            // Its sight ray, from the eyes to the player's aim point, every hit, nearest first.
            const btVector3 from = Bt(at + kUp * 1.62f), to = Bt(aim);
            btCollisionWorld::AllHitsRayResultCallback cb(from, to);
            world->rayTest(from, to, cb);
            std::vector<float> order(static_cast<size_t>(cb.m_hitFractions.size()));
            for (int k = 0; k < cb.m_hitFractions.size(); ++k)
                order[static_cast<size_t>(k)] = cb.m_hitFractions[k];
            std::sort(order.begin(), order.end());
            benchmark::DoNotOptimize(order);
            ++rays;
        }
        crowd->update(kFrame, nullptr);
        ++frame;
    }

    static constexpr float kFixedStep = 0.02f;
    std::shared_ptr<NavMesh> mesh;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    std::unique_ptr<btCollisionWorld> world;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::unique_ptr<btCollisionShape> body, head, player, lean;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    std::vector<btCollisionObject*> bodies, heads;
    btCollisionObject* playerBody = nullptr;
    btCollisionObject* playerLean = nullptr;
    float bodyCentre = 0, headCentre = 0, fixedTime = 0;
    std::unique_ptr<dtCrowd> crowd;
    dtCrowdAgentParams params{};
    int64_t frame = 0, paths = 0, rays = 0;
};

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// The thread's own CPU time: on a machine shared with other work a frame's wall time also counts
// the moments the thread waited for a core, which says nothing about the frame.
struct CpuClock {
    using duration = std::chrono::nanoseconds;
    static duration now() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
    }
};

// Each NPC thinks in its own phase, so passes spread over the 18 frames between two; the counts
// are taken over whole multiples of that.
// Counts, over a stretch of frames, the passes the NPCs make: a hunter's pass sets a new
// destination (the player keeps moving); a guard's pass writes its effective range.
double PassesPerFrame(Level& level, Mode mode, int frames) {
    std::vector<Vec3> last;
    for (AI* ai : level.npcs) last.push_back(ai->agent->destination());
    int64_t passes = 0;
    for (int f = 0; f < frames; ++f) {
        for (AI* ai : level.npcs) ai->attackRangeAmt = -1;
        level.Frame();
        for (size_t i = 0; i < level.npcs.size(); ++i) {
            AI* ai = level.npcs[i];
            if (mode == Mode::Hunters) {
                const Vec3 d = ai->agent->destination();
                if (glm::length(d - last[i]) > 1e-5f) ++passes;
                last[i] = d;
            } else if (ai->attackRangeAmt >= 0) {
                ++passes;
            }
        }
    }
    return static_cast<double>(passes) / frames;
}

void BM_AiHunters(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Level level(n, Mode::Hunters);
    for (int f = 0; f < 120; ++f) level.Frame();  // every NPC started and hunting
    const double passes = PassesPerFrame(level, Mode::Hunters, 10 * kFramesPerPass);

    Direct direct(n);
    for (int f = 0; f < 300; ++f) direct.Frame();
    double aiSeconds = 0, directSeconds = 0, worst = 0;
    std::vector<double> frameTimes;
    for (auto _ : state) {
        const auto t0 = CpuClock::now();
        level.Frame();
        const auto t1 = CpuClock::now();
        aiSeconds += Seconds(t1 - t0);
        worst = std::max(worst, Seconds(t1 - t0));
        frameTimes.push_back(Seconds(t1 - t0));
        state.PauseTiming();
        const auto t2 = CpuClock::now();
        direct.Frame();
        directSeconds += Seconds(CpuClock::now() - t2);
        state.ResumeTiming();
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["npcs"] = n;
    state.counters["passes/frame"] = passes;
    state.counters["direct rays/frame"] =
        static_cast<double>(direct.rays) / static_cast<double>(direct.frame);
    state.counters["AI ms/frame"] = aiSeconds / frames * 1e3;
    state.counters["AI worst ms"] = worst * 1e3;
    std::nth_element(frameTimes.begin(), frameTimes.begin() + frameTimes.size() / 2, frameTimes.end());
    const double median = frameTimes[frameTimes.size() / 2];
    state.counters["AI median ms"] = median * 1e3;
    state.counters["worst/median"] = worst / std::max(median, 1e-12);
    state.counters["direct ms/frame"] = directSeconds / frames * 1e3;
    state.counters["overhead x"] = aiSeconds / std::max(directSeconds, 1e-12);
    state.counters["us/NPC"] = aiSeconds / frames / n * 1e6;
    state.counters["direct us/NPC"] = directSeconds / frames / n * 1e6;
}
// 18 hunters, as many as mission 20's guards, then 4x, 16x and about 55x as many.
BENCHMARK(BM_AiHunters)
    ->Arg(18)
    ->Arg(72)
    ->Arg(288)
    ->Arg(1000)
    ->Iterations(600)
    ->Unit(benchmark::kMillisecond);

// Guards of one side with the player out of reach: each pass is a sight pass (nothing to look
// at) and a registry search over every NPC. Beside it, the search made as a plain loop.
void BM_AiGuards(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Level level(n, Mode::Guards);
    for (int f = 0; f < 120; ++f) level.Frame();
    const double passes = PassesPerFrame(level, Mode::Guards, 10 * kFramesPerPass);

    std::vector<Vec3> positions;
    for (AI* ai : level.npcs) positions.push_back(ai->transform().position());
    const Vec3 playerAt = level.rig.player->transform.position();
    double aiSeconds = 0, directSeconds = 0, worst = 0;
    int64_t frame = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        level.Frame();
        const double took = Seconds(Clock::now() - t0);
        aiSeconds += took;
        worst = std::max(worst, took);
        state.PauseTiming();
        const auto t2 = Clock::now();
        for (int i = 0; i < n; ++i) {
            if ((i + frame) % kFramesPerPass != 0) continue;
            float nearest = INFINITY;
            for (int k = 0; k < n; ++k)
                if (k != i)
                    nearest = std::min(nearest, glm::distance(positions[static_cast<size_t>(i)],
                                                              positions[static_cast<size_t>(k)]));
            benchmark::DoNotOptimize(nearest);
            benchmark::DoNotOptimize(glm::distance(positions[static_cast<size_t>(i)], playerAt));
        }
        directSeconds += Seconds(Clock::now() - t2);
        ++frame;
        state.ResumeTiming();
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["npcs"] = n;
    state.counters["passes/frame"] = passes;
    state.counters["AI ms/frame"] = aiSeconds / frames * 1e3;
    state.counters["AI worst ms"] = worst * 1e3;
    state.counters["plain search ms/frame"] = directSeconds / frames * 1e3;
    state.counters["us/NPC"] = aiSeconds / frames / n * 1e6;
}
BENCHMARK(BM_AiGuards)->Arg(20)->Arg(200)->Arg(1000)->Iterations(600)->Unit(benchmark::kMillisecond);

}  // namespace
