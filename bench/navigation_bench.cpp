// The navigation mesh of a city-sized scene (build and cache load) and the crowd of agents walking it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/navigation/navigation_system.h"
#include "platform/navigation/navmesh.h"
#include "platform/navigation/navmesh_agent.h"

namespace {

using namespace velmora;

constexpr float kHalf = 100;  // the city is 200 x 200 m

// Ground and `buildings` boxes on a grid of 10 m streets, each block holding a building of its own size.
NavMeshGeometry CityGeometry(int buildings) {
    NavMeshGeometry g;
    g.AddBox({0, -0.5f, 0}, {2 * kHalf, 1, 2 * kHalf});
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> size(8, 16), height(6, 40);
    const int perSide = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(buildings))));
    const float pitch = 2 * kHalf / static_cast<float>(perSide);
    for (int i = 0; i < buildings; ++i) {
        const float x = -kHalf + pitch * (static_cast<float>(i % perSide) + 0.5f);
        const float z = -kHalf + pitch * (static_cast<float>(i / perSide) + 0.5f);
        const float h = height(rng);
        const float w = std::min(size(rng), pitch - 3), d = std::min(size(rng), pitch - 3);
        g.AddBox({x, h / 2, z}, {w, h, d});
    }
    return g;
}

std::shared_ptr<NavMesh> CityMesh() {
    static std::shared_ptr<NavMesh> mesh = [] {
        Debug::SetConsoleEnabled(false);
        return NavMesh::Build(CityGeometry(300), NavMeshBuildSettings{});
    }();
    return mesh;
}

// Building the mesh of the city from scratch; the argument is the number of build threads (0: all).
void BM_NavMeshBuildCity(benchmark::State& state) {
    Debug::SetConsoleEnabled(false);
    const NavMeshGeometry g = CityGeometry(300);
    NavMeshBuildSettings s;
    s.threads = static_cast<int>(state.range(0));
    int polygons = 0;
    for (auto _ : state) {
        auto mesh = NavMesh::Build(g, s);
        polygons = mesh ? mesh->PolygonCount() : -1;
        benchmark::DoNotOptimize(mesh);
    }
    state.counters["triangles"] = g.TriangleCount();
    state.counters["polygons"] = polygons;
    state.counters["tiles"] = CityMesh()->TileCount();
}
BENCHMARK(BM_NavMeshBuildCity)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

// What a scene load pays instead: reading and checking the cached mesh.
void BM_NavMeshLoadCityCache(benchmark::State& state) {
    Debug::SetConsoleEnabled(false);
    const NavMeshGeometry g = CityGeometry(300);
    const NavMeshBuildSettings s;
    const auto file =
        std::filesystem::temp_directory_path() / ("velmora-bench-" + std::to_string(::getpid()) + ".navmesh");
    NavMesh::LoadOrBuild(g, s, file);
    for (auto _ : state) {
        NavMeshCacheReport report;
        auto mesh = NavMesh::LoadOrBuild(g, s, file, &report);
        if (!report.loadedFromCache) state.SkipWithError("the cache was not used");
        benchmark::DoNotOptimize(mesh);
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file));
    std::filesystem::remove(file);
}
BENCHMARK(BM_NavMeshLoadCityCache)->Unit(benchmark::kMillisecond);

// One frame of `n` agents walking the city between random street corners; an agent that arrives
// gets a new destination. Argument 2 is the avoidance (0 none, 2 medium, the default).
void BM_AgentUpdates(benchmark::State& state) {
    Debug::SetConsoleEnabled(false);
    const int n = static_cast<int>(state.range(0));
    const auto avoidance = static_cast<ObstacleAvoidanceType>(state.range(1));
    Engine engine;
    auto nav = NavigationSystem::Install(engine);
    nav->SetNavMesh(CityMesh());
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> across(-kHalf + 2, kHalf - 2);
    auto somewhere = [&] {
        NavMeshHit hit;
        for (;;)
            if (CityMesh()->SamplePosition({across(rng), 0, across(rng)}, 0.5f, hit)) return hit.position;
    };
    std::vector<NavMeshAgent*> agents;
    engine.Instantiate([&](Engine& e) {
        for (int i = 0; i < n; ++i) {
            GameObject* o = e.CreateObject("npc");
            o->transform.SetLocalPosition(somewhere());
            auto* a = o->AddComponent<NavMeshAgent>();
            a->obstacleAvoidanceType = avoidance;
            agents.push_back(a);
        }
        return nullptr;
    });
    for (NavMeshAgent* a : agents) a->SetDestination(somewhere());
    engine.Frame(1.0f / 60);
    int64_t replans = 0;
    for (auto _ : state) {
        engine.Frame(1.0f / 60);
        for (NavMeshAgent* a : agents)
            if (!a->hasPath()) {
                a->SetDestination(somewhere());
                ++replans;
            }
    }
    state.counters["agents"] = n;
    state.counters["on mesh"] = nav->AgentsOnMesh();
    state.counters["agent updates/s"] = benchmark::Counter(
        static_cast<double>(n) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["new paths/frame"] =
        static_cast<double>(replans) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_AgentUpdates)
    ->Args({20, 2})
    ->Args({200, 2})
    ->Args({1000, 2})
    ->Args({1000, 0})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
