// Speed of the shooter framework: a player's shot through a city block, the registry's
// nearest-enemy search, and a whole frame of the player's rig with its view among fighting NPCs.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "camera/camera_control.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "shooter/npc_attack.h"
#include "shooter/npc_damage.h"
#include "shooter/npc_registry.h"
#include "shooter/player_rig.h"
#include "shooter/shots.h"

namespace velmora {
namespace {

// The least brain a benchmark needs: it stands and does what it is told.
class StandingBrain : public NpcState {
  public:
    void CommandNPC() override {}
    void GoToPosition(Vec3, bool) override {}
    Routine SpawnNPC() override { co_return; }
    Routine RotateTowards(Vec3, float, float, bool) override { co_return; }
};

struct City {
    Engine engine;
    std::shared_ptr<PhysicsWorld> world;
    NpcRegistry* registry = nullptr;
    std::vector<StandingBrain*> npcs;

    // `buildings` boxes on a 200 x 200 m ground and `enemies` NPCs between them.
    City(int buildings, int enemies) {
        Debug::SetConsoleEnabled(false);
        world = PhysicsWorld::Install(engine);
        engine.Instantiate([&](Engine& e) {
            GameObject* ground = e.CreateObject("Ground");
            ground->layer = Layers::Environment;
            ground->transform.SetLocalPosition({0, -0.5f, 0});
            auto* g = ground->AddComponent<BoxCollider>();
            g->SetSize({200, 1, 200});
            g->SetStatic(true);
            for (int i = 0; i < buildings; ++i) {
                GameObject* b = e.CreateObject("Building");
                b->layer = Layers::Environment;
                b->transform.SetLocalPosition(
                    {static_cast<float>((i * 37) % 180 - 90), 5, static_cast<float>((i * 53) % 180 - 90)});
                auto* box = b->AddComponent<BoxCollider>();
                box->SetSize({6, 10, 6});
                box->SetStatic(true);
            }
            GameObject* manager = e.CreateObject("NPC Manager");
            registry = manager->AddComponent<NpcRegistry>();
            for (int i = 0; i < enemies; ++i) {
                GameObject* n = e.CreateObject("Enemy");
                n->layer = Layers::Enemy;
                n->transform.SetLocalPosition(
                    {static_cast<float>(i % 10) * 3 - 15, 0, 20.0f + static_cast<float>(i / 10) * 3});
                auto* brain = n->AddComponent<StandingBrain>();
                brain->factionNum = i % 3 == 0 ? 1 : 2;
                brain->searchMask = 1059841u;
                brain->eyeHeight = 1.6f;
                n->AddComponent<NpcDamage>()->hitPoints = 1e9f;
                auto* body = n->AddComponent<CapsuleCollider>();
                body->SetHeight(1.8f);
                body->SetRadius(0.35f);
                body->SetCenter({0, 0.9f, 0});
                n->AddComponent<NpcAttack>()->inaccuracy = 3;
                npcs.push_back(brain);
            }
            return ground;
        });
        engine.Frame(1.0f / 60);
    }
    ~City() { Debug::SetConsoleEnabled(true); }
};

void BM_PlayerShotThroughTheCity(benchmark::State& state) {
    City city(static_cast<int>(state.range(0)), 20);
    Random rng;
    for (auto _ : state) {
        const Vec3 direction = SpreadDirection(glm::normalize(Vec3{0.1f, 0, 1}), 2, rng);
        benchmark::DoNotOptimize(
            CastShot(*city.world, {0, 1.8f, 0}, direction, 150, Masks::kPlayerShots, nullptr));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlayerShotThroughTheCity)->Arg(100)->Arg(1000);

void BM_NearestEnemySearch(benchmark::State& state) {
    City city(100, static_cast<int>(state.range(0)));
    BuildPlayerRig(city.engine, {}, {0, 1.02f, 0});
    StandingBrain& caller = *city.npcs.front();
    for (auto _ : state) {
        caller.target = nullptr;
        city.registry->FindNearestEnemy(caller.gameObject(), caller, caller.transform().position(), 30,
                                        caller.factionNum);
        benchmark::DoNotOptimize(caller.target.Get());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NearestEnemySearch)->Arg(20)->Arg(200);

// One 60 Hz frame: the player walking and firing, the view rig, and every NPC firing at the player.
void BM_RigFrameAmongFightingNpcs(benchmark::State& state) {
    City city(200, static_cast<int>(state.range(0)));
    WeaponTable table;
    WeaponStats rifle;
    rifle.number = 4;
    rifle.reserve = 1 << 30;
    table.weapons = {rifle};
    PlayerRig rig = BuildPlayerRig(city.engine, table, {0, 1.02f, 0});
    city.engine.Instantiate([&](Engine&) {
        rig.mainCamera->AddComponent<CameraControl>()->playerObj = rig.player;
        return rig.mainCamera;
    });
    rig.controller->maximumHitPoints = rig.controller->hitPoints = 1e9f;
    for (StandingBrain* npc : city.npcs) {
        npc->target = rig.player;
        npc->lastVisibleTargetPosition = {0, 1.5f, 0};
    }
    city.engine.input.SetAxis("Horizontal", 0.3f);
    city.engine.input.SetButton("Fire", true);
    for (auto _ : state) {
        city.engine.input.SetAxis("Mouse X", 0.5f);
        for (StandingBrain* npc : city.npcs) npc->GetComponent<NpcAttack>()->Fire();
        city.engine.Frame(1.0f / 60);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RigFrameAmongFightingNpcs)->Arg(20)->Arg(100);

}  // namespace
}  // namespace velmora
