// Ray casts and sweeps in a city block: through the physics facade, and the same casts on Bullet
// itself, so that the facade's cost reads as the ratio of the two.
#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/layers.h"
#include "platform/physics/physics_world.h"

namespace {

using namespace velmora;

constexpr uint32_t kSightMask = 1059841;
constexpr float kRayLength = 50;

struct Ray {
    Vec3 origin;
    Vec3 direction;
};

// 200 x 200 m of ground, `buildings` static boxes and `walkers` moving capsules (the enemies), and a
// fixed set of rays at eye height in every direction.
struct City {
    explicit City(int buildings, int walkers) {
        Debug::SetConsoleEnabled(false);
        world = PhysicsWorld::Install(engine);
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> across(-95, 95), size(4, 14), height(5, 30), unit(-1, 1);
        engine.Instantiate([&](Engine& e) {
            auto box = [&](Vec3 at, Vec3 extent, int layer) {
                GameObject* o = e.CreateObject("box");
                o->layer = layer;
                o->transform.SetLocalPosition(at);
                auto* b = o->AddComponent<BoxCollider>();
                b->SetSize(extent);
                b->SetStatic(true);
            };
            box({0, -0.5f, 0}, {200, 1, 200}, Layers::Environment);
            for (int i = 0; i < buildings; ++i) {
                const float h = height(rng);
                box({across(rng), h / 2, across(rng)}, {size(rng), h, size(rng)}, Layers::Environment);
            }
            for (int i = 0; i < walkers; ++i) {
                GameObject* o = e.CreateObject("npc");
                o->layer = Layers::Enemy;
                o->transform.SetLocalPosition({across(rng), 1, across(rng)});
                o->AddComponent<CapsuleCollider>();
            }
            return nullptr;
        });
        world->SyncAll();
        // From the streets: Bullet stops at once where a cast starts inside a building, the facade
        // passes through, and the two would not be doing the same work.
        while (rays.size() < 4096) {
            const Vec3 origin{across(rng), 1.6f, across(rng)};
            Vec3 d{unit(rng), unit(rng) * 0.2f, unit(rng)};
            if (glm::length(d) < 1e-3f ||
                !world->OverlapSphere(origin, 0.35f, LayerMask::kEverything).empty())
                continue;
            rays.push_back({origin, glm::normalize(d)});
        }
    }
    const Ray& Next() { return rays[next++ & (rays.size() - 1)]; }

    Engine engine;
    std::shared_ptr<PhysicsWorld> world;
    std::vector<Ray> rays;
    size_t next = 0;
};

btVector3 Bt(Vec3 v) {
    return {v.x, v.y, v.z};
}

// Bullet's own all-hits callback, told to ignore the world's trigger pairing groups.
struct BulletAllHits : btCollisionWorld::AllHitsRayResultCallback {
    BulletAllHits(const btVector3& from, const btVector3& to) : AllHitsRayResultCallback(from, to) {
        m_collisionFilterGroup = -1;
    }
};

struct BulletClosest : btCollisionWorld::ClosestRayResultCallback {
    BulletClosest(const btVector3& from, const btVector3& to) : ClosestRayResultCallback(from, to) {
        m_collisionFilterGroup = -1;
    }
};

struct BulletClosestSweep : btCollisionWorld::ClosestConvexResultCallback {
    BulletClosestSweep(const btVector3& from, const btVector3& to) : ClosestConvexResultCallback(from, to) {
        m_collisionFilterGroup = -1;
    }
};

void Report(benchmark::State& state, size_t hits) {
    state.SetItemsProcessed(state.iterations());
    state.counters["casts/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["hits/cast"] =
        static_cast<double>(hits) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
}

// All hits, ordered by distance, through the facade: layer mask, moving colliders followed, hits made.
void BM_FacadeRaycastAll(benchmark::State& state) {
    City city(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    size_t hits = 0;
    for (auto _ : state) {
        const Ray& r = city.Next();
        auto found = city.world->RaycastAll(r.origin, r.direction, kRayLength, kSightMask);
        hits += found.size();
        benchmark::DoNotOptimize(found);
    }
    Report(state, hits);
}

// The same casts on Bullet directly, sorted by distance as the facade does.
void BM_BulletRaycastAll(benchmark::State& state) {
    City city(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    btCollisionWorld& bullet = city.world->bulletWorld();
    size_t hits = 0;
    for (auto _ : state) {
        const Ray& r = city.Next();
        const btVector3 from = Bt(r.origin), to = Bt(r.origin + r.direction * kRayLength);
        BulletAllHits cb(from, to);
        bullet.rayTest(from, to, cb);
        std::vector<float> order(static_cast<size_t>(cb.m_hitFractions.size()));
        for (int i = 0; i < cb.m_hitFractions.size(); ++i)
            order[static_cast<size_t>(i)] = cb.m_hitFractions[i];
        std::sort(order.begin(), order.end());
        hits += order.size();
        benchmark::DoNotOptimize(order);
    }
    Report(state, hits);
}

void BM_FacadeRaycastNearest(benchmark::State& state) {
    City city(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    size_t hits = 0;
    RaycastHit hit;
    for (auto _ : state) {
        const Ray& r = city.Next();
        hits += city.world->Raycast(r.origin, r.direction, kRayLength, kSightMask, hit) ? 1 : 0;
        benchmark::DoNotOptimize(hit);
    }
    Report(state, hits);
}

void BM_BulletRaycastNearest(benchmark::State& state) {
    City city(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    btCollisionWorld& bullet = city.world->bulletWorld();
    size_t hits = 0;
    for (auto _ : state) {
        const Ray& r = city.Next();
        const btVector3 from = Bt(r.origin), to = Bt(r.origin + r.direction * kRayLength);
        BulletClosest cb(from, to);
        bullet.rayTest(from, to, cb);
        hits += cb.hasHit() ? 1 : 0;
        benchmark::DoNotOptimize(cb.m_closestHitFraction);
    }
    Report(state, hits);
}

// The camera's obstacle test: a 0.3 m sphere swept 6.5 m.
void BM_FacadeSphereCast(benchmark::State& state) {
    City city(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    size_t hits = 0;
    RaycastHit hit;
    for (auto _ : state) {
        const Ray& r = city.Next();
        hits += city.world->SphereCast(r.origin, 0.3f, r.direction, 6.5f, kSightMask, hit) ? 1 : 0;
        benchmark::DoNotOptimize(hit);
    }
    Report(state, hits);
}

void BM_BulletSphereCast(benchmark::State& state) {
    City city(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    btCollisionWorld& bullet = city.world->bulletWorld();
    const btSphereShape sphere(0.3f);
    size_t hits = 0;
    for (auto _ : state) {
        const Ray& r = city.Next();
        const btTransform from(btQuaternion::getIdentity(), Bt(r.origin));
        const btTransform to(btQuaternion::getIdentity(), Bt(r.origin + r.direction * 6.5f));
        BulletClosestSweep cb(from.getOrigin(), to.getOrigin());
        bullet.convexSweepTest(&sphere, from, to, cb);
        hits += cb.hasHit() ? 1 : 0;
        benchmark::DoNotOptimize(cb.m_closestHitFraction);
    }
    Report(state, hits);
}

// Arguments: static buildings, moving enemy capsules (followed before every facade cast).
void CityArgs(benchmark::internal::Benchmark* b) {
    b->Args({300, 0})->Args({300, 50})->Args({1000, 0});
}

BENCHMARK(BM_FacadeRaycastAll)->Apply(CityArgs);
BENCHMARK(BM_BulletRaycastAll)->Apply(CityArgs);
BENCHMARK(BM_FacadeRaycastNearest)->Apply(CityArgs);
BENCHMARK(BM_BulletRaycastNearest)->Apply(CityArgs);
BENCHMARK(BM_FacadeSphereCast)->Apply(CityArgs);
BENCHMARK(BM_BulletSphereCast)->Apply(CityArgs);

}  // namespace
