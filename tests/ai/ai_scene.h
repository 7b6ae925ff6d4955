// Small scenes for the enemy AI's scenario tests: ground and walls baked into a navigation mesh,
// the player's rig with its view rig, the NPC registry, NPCs built as a scene builds them, and a
// sound backend that records what played. Frames are stepped at 60 a second.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "ai/ai.h"
#include "ai/npc_kinds.h"
#include "camera/camera_control.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/null_audio_backend.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/routine_scheduler.h"
#include "platform/navigation/navigation_system.h"
#include "platform/navigation/navmesh.h"
#include "platform/navigation/navmesh_geometry.h"
#include "platform/physics/collider.h"
#include "platform/physics/layers.h"
#include "platform/physics/physics_world.h"
#include "shooter/npc_registry.h"
#include "shooter/player_rig.h"
#include "shooter/waypoint_group.h"

namespace velmora::testing {

inline constexpr float kFrame = 1.0f / 60;
// The player's capsule (2 m) stands on the ground with its centre here.
inline constexpr float kPlayerCentre = 1.0f;

class AiScene : public ::testing::Test {
  protected:
    AiScene() {
        Debug::SetConsoleEnabled(false);
        physics = PhysicsWorld::Install(engine);
        nav = NavigationSystem::Install(engine);
        sound = std::make_shared<NullAudioBackend>();
        audio = AudioSystem::Install(engine, sound);
        kind.name = "plain";  // the defaults of a new AI, on the body every NPC gets
    }
    ~AiScene() override { Debug::SetConsoleEnabled(true); }

    // ---- the world ----

    BoxCollider* Box(const std::string& name, Vec3 centre, Vec3 size, int layer = Layers::Environment) {
        BoxCollider* box = nullptr;
        engine.Instantiate([&](Engine& e) {
            GameObject* o = e.CreateObject(name);
            o->layer = layer;
            o->transform.SetLocalPosition(centre);
            box = o->AddComponent<BoxCollider>();
            box->SetSize(size);
            box->SetStatic(true);
            return o;
        });
        return box;
    }
    // A square of ground `size` metres across whose top is at y = 0.
    void Ground(float size = 60) { Box("Ground", {0, -0.5f, 0}, {size, 1, size}); }
    // A wall 3 m high between two points on the ground.
    void Wall(Vec3 from, Vec3 to, float thickness = 0.4f) {
        const Vec3 mid = (from + to) * 0.5f;
        const Vec3 size{std::fabs(to.x - from.x) + thickness, 3, std::fabs(to.z - from.z) + thickness};
        Box("Wall", {mid.x, 1.5f, mid.z}, size);
    }
    // A closed room of four walls around `centre`, `side` metres across: its floor cannot be
    // reached from outside, and nothing outside sees in.
    void Room(Vec3 centre, float side) {
        const float h = side * 0.5f;
        Wall(centre + Vec3{-h, 0, -h}, centre + Vec3{h, 0, -h});
        Wall(centre + Vec3{-h, 0, h}, centre + Vec3{h, 0, h});
        Wall(centre + Vec3{-h, 0, -h}, centre + Vec3{-h, 0, h});
        Wall(centre + Vec3{h, 0, -h}, centre + Vec3{h, 0, h});
    }
    // The navigation mesh of the static boxes placed so far.
    void Bake() {
        std::string error;
        auto mesh =
            NavMesh::Build(NavMeshGeometry::FromStaticColliders(engine), NavMeshBuildSettings{}, &error);
        ASSERT_TRUE(mesh) << error;
        nav->SetNavMesh(mesh);
    }

    // ---- the player ----

    // The player's rig with one weapon (number 4, the rig's first choice), standing on the ground at
    // `feet`, facing +Z; the view rig sits on its main camera as in the gameplay scene.
    PlayerRig& Player(Vec3 feet, bool silencedWeapon = false) {
        WeaponStats gun;
        gun.number = 4;
        gun.name = "Gun";
        gun.spread = gun.zoomSpread = gun.spreadPerShot = gun.maxSpread = 0;
        gun.recoil = gun.recoilSide = 0;
        gun.readyTime = 0;
        gun.silent = silencedWeapon;
        WeaponTable table;
        table.weapons.push_back(gun);
        rig = BuildPlayerRig(engine, table, feet + kUp * kPlayerCentre);
        player = rig.player;
        rig.mainCamera->AddComponent<CameraControl>();
        return rig;
    }
    void PlacePlayer(Vec3 feet) { rig.controller->Teleport(feet + kUp * kPlayerCentre, Quat{1, 0, 0, 0}); }
    Vec3 PlayerFeet() const { return player->transform.position() - kUp * kPlayerCentre; }
    // Fires the player's weapon straight up (it hits nothing): what NPCs may hear.
    void PlayerFires() {
        WeaponBehaviour* gun = rig.weapons->CurrentWeaponBehaviour();
        ASSERT_NE(gun, nullptr);
        ASSERT_TRUE(gun->Fire(player->transform.position() + kUp, kUp, player, Stance{}));
    }
    // Holds the player's body still, so that a test can set its state (sprinting, leaning) by hand.
    MovementController& FreezeBody() {
        rig.movement->SetEnabled(false);
        return *rig.movement;
    }

    // ---- NPCs ----

    NpcRegistry* Manager() {
        if (registry) return registry;
        engine.Instantiate([&](Engine& e) {
            GameObject* o = e.CreateObject("NPC Manager");
            registry = o->AddComponent<NpcRegistry>();
            return o;
        });
        return registry;
    }

    // An NPC of `kind` at `feet` facing `yawDegrees` about up (0 faces +Z); `setup` sets its scene
    // values before it wakes.
    AI* Npc(const std::string& name, Vec3 feet, const std::function<void(AI&)>& setup = {},
            float yawDegrees = 0) {
        Manager();
        AI* ai = nullptr;
        engine.Instantiate([&](Engine& e) {
            ai = BuildNpc(e, kind, name, feet, AngleAxis(yawDegrees, kUp));
            if (setup) setup(*ai);
            return &ai->gameObject();
        });
        return ai;
    }

    // The game's own kinds, read once.
    static const NpcKinds& GameKinds() {
        static const NpcKinds kinds = LoadNpcKinds();
        return kinds;
    }
    // NPCs made from now on drive the criminal's animation controller.
    void Animated() {
        const NpcKind* criminal = GameKinds().Find("criminal");
        ASSERT_NE(criminal, nullptr);
        kind.animator = criminal->animator;
    }
    static int AnimState(const AI& ai) { return ai.AnimatorComponent->GetInteger("AnimState"); }

    // A waypoint group of the given points, as a scene lays one out.
    WaypointGroup* Route(const std::vector<Vec3>& points) {
        WaypointGroup* group = nullptr;
        engine.Instantiate([&](Engine& e) {
            GameObject* root = e.CreateObject("Route");
            group = root->AddComponent<WaypointGroup>();
            for (size_t i = 0; i < points.size(); ++i) {
                GameObject* w = e.CreateObject("Waypoint " + std::to_string(i), root);
                w->transform.SetPosition(points[i]);
            }
            return root;
        });
        return group;
    }

    static AudioClipPtr Clip(const std::string& name, float seconds = 1) {
        return std::make_shared<AudioClip>(AudioClip{name, seconds, {}});
    }

    // ---- time ----

    void Frames(int count) {
        for (int i = 0; i < count; ++i) engine.Frame(kFrame);
    }
    void RunFor(float seconds) { Frames(static_cast<int>(seconds * 60 + 0.5f)); }
    // Steps frames until `done` holds (checked after each frame) or `seconds` have run.
    template <class F>
    bool RunUntil(float seconds, F&& done) {
        for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5f); ++i) {
            engine.Frame(kFrame);
            if (done()) return true;
        }
        return false;
    }
    float Now() const { return static_cast<float>(engine.time.time); }

    static float Across(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }
    // Degrees between the NPC's facing and the direction to `point`, on the ground plane.
    static float FacingError(const AI& ai, Vec3 point) {
        Vec3 to = point - ai.transform().position();
        to.y = 0;
        Vec3 f = ai.transform().forward();
        f.y = 0;
        return Angle(to, f);
    }

    Engine engine;
    std::shared_ptr<PhysicsWorld> physics;
    std::shared_ptr<NavigationSystem> nav;
    std::shared_ptr<NullAudioBackend> sound;
    std::shared_ptr<AudioSystem> audio;
    NpcKind kind;
    NpcRegistry* registry = nullptr;
    PlayerRig rig;
    GameObject* player = nullptr;
};

}  // namespace velmora::testing
