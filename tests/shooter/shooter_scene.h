// Small scenes for the framework's scenario tests: a ground, boxes, the player's rig, NPCs with a
// test brain and the NPC registry.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/layers.h"
#include "platform/physics/physics_world.h"
#include "shooter/npc_attack.h"
#include "shooter/npc_damage.h"
#include "shooter/npc_registry.h"
#include "shooter/player_rig.h"
#include "test_brain.h"

namespace velmora::testing {

inline constexpr float kFrame = 1.0f / 60;

// An NPC as the tests build it: its position is at its feet.
struct TestNpc {
    GameObject* object = nullptr;
    TestBrain* brain = nullptr;
    NpcDamage* damage = nullptr;
    CapsuleCollider* body = nullptr;
    SphereCollider* head = nullptr;
};

class ShooterScene : public ::testing::Test {
  protected:
    ShooterScene() {
        Debug::SetConsoleEnabled(false);
        world = PhysicsWorld::Install(engine);
    }
    ~ShooterScene() override { Debug::SetConsoleEnabled(true); }

    void Frames(int count) {
        for (int i = 0; i < count; ++i) engine.Frame(kFrame);
    }
    float Now() const { return static_cast<float>(engine.time.time); }

    // A 100 x 100 m ground whose top is at y = 0.
    BoxCollider* Ground() { return Box("Ground", {0, -0.5f, 0}, {100, 1, 100}, Layers::Environment); }

    BoxCollider* Box(const std::string& name, Vec3 centre, Vec3 size, int layer = Layers::Environment,
                     std::string tag = "Untagged") {
        BoxCollider* box = nullptr;
        engine.Instantiate([&](Engine& e) {
            GameObject* o = e.CreateObject(name);
            o->layer = layer;
            o->tag = tag;
            o->transform.SetLocalPosition(centre);
            box = o->AddComponent<BoxCollider>();
            box->SetSize(size);
            box->SetStatic(true);
            return o;
        });
        return box;
    }

    NpcRegistry* Manager() {
        if (registry) return registry;
        engine.Instantiate([&](Engine& e) {
            GameObject* o = e.CreateObject("NPC Manager");
            registry = o->AddComponent<NpcRegistry>();
            return o;
        });
        return registry;
    }

    // An NPC 1.8 m tall standing at `feet`, facing +Z, with a body capsule and a head sphere.
    TestNpc Npc(const std::string& name, Vec3 feet, int faction = 2, float hitPoints = 100) {
        TestNpc n;
        engine.Instantiate([&](Engine& e) {
            n.object = e.CreateObject(name);
            n.object->layer = Layers::Enemy;
            n.object->transform.SetLocalPosition(feet);
            n.brain = n.object->AddComponent<TestBrain>();
            n.brain->factionNum = faction;
            n.brain->eyeHeight = 1.6f;
            n.brain->searchMask = 1059841u;
            n.brain->playerObj = player ? player : nullptr;
            n.damage = n.object->AddComponent<NpcDamage>();
            n.damage->hitPoints = hitPoints;
            n.body = n.object->AddComponent<CapsuleCollider>();
            n.body->SetRadius(0.35f);
            n.body->SetHeight(1.5f);
            n.body->SetCenter({0, 0.75f, 0});
            GameObject* headObject = e.CreateObject("Head", n.object);
            headObject->layer = Layers::Enemy;
            headObject->transform.SetLocalPosition({0, 1.65f, 0});
            n.head = headObject->AddComponent<SphereCollider>();
            n.head->SetRadius(0.15f);
            n.damage->headCollider = n.head;
            return n.object;
        });
        return n;
    }

    // The player's rig with the given weapons, the player's capsule centre at `position`.
    PlayerRig Rig(Vec3 position = {0, 1.02f, 0}, WeaponTable table = {}) {
        rig = BuildPlayerRig(engine, table, position);
        player = rig.player;
        return rig;
    }

    // A weapon table row for tests: no spread, no recoil, instantly ready.
    static WeaponStats Precise(int number, float damage = 25) {
        WeaponStats w;
        w.number = number;
        w.name = "Test" + std::to_string(number);
        w.damage = damage;
        w.spread = 0;
        w.zoomSpread = 0;
        w.spreadPerShot = 0;
        w.maxSpread = 0;
        w.recoil = 0;
        w.recoilSide = 0;
        w.readyTime = 0;
        w.fireInterval = 0.1f;
        w.magazine = 30;
        w.reserve = 90;
        w.reloadTime = 2;
        return w;
    }

    // Counts the registry's kill reports, as the level does.
    struct KillCount {
        int kills = 0;
        int headShots = 0;
        std::vector<std::string> order;
    };
    std::shared_ptr<KillCount> CountKills() {
        auto count = std::make_shared<KillCount>();
        Manager()->onEnemyUnregistered.AddListener([count](NpcState& npc, bool head) {
            ++count->kills;
            if (head) ++count->headShots;
            count->order.push_back(npc.gameObject().name);
        });
        return count;
    }

    Engine engine;
    std::shared_ptr<PhysicsWorld> world;
    NpcRegistry* registry = nullptr;
    PlayerRig rig;
    GameObject* player = nullptr;
};

}  // namespace velmora::testing
