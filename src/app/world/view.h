// The 3D world under the heads-up display, drawn each frame from the live engine objects: the
// city from its props (ground, buildings, the two environment roots), the characters as posed
// low-poly figures, the player's weapon with its recoil and muzzle flash, the shots' tracers and
// marks, seen through the engine's main camera in first or third person.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/render/weapon_models.h"
#include "app/ui/ui_painter.h"
#include "app/world/camera.h"
#include "app/world/figures.h"
#include "app/world/looks.h"
#include "app/world/renderer.h"
#include "app/world/shots.h"
#include "platform/core/engine.h"

namespace velmora {
class Animator;
class BoxCollider;
class CapsuleCollider;
class Grenade;
class MouseLook;
class MovementController;
class NpcAttack;
class NpcDamage;
class NpcState;
class PlayerController;
class WeaponBehaviour;
class WeaponSet;
namespace scenes {
class Prop;
}
}  // namespace velmora

namespace velmora::app {

// What the latest frame drew, for tests and the frame statistics.
struct WorldViewStats {
    bool drawn = false;  // the scene had a camera to see it through
    bool thirdPerson = false;
    int props = 0;             // solid props drawn (the active ones)
    int figures = 0;           // characters drawn, the player in third person included
    int playerShots = 0;       // shots of the player seen so far in this scene
    bool muzzleFlash = false;  // the held weapon's flash burned in this frame
    bool weapon = false;       // the held weapon was drawn
    size_t staticVertices = 0, dynamicVertices = 0;
    int drawCalls = 0, triangles = 0;  // of the world, its shadow pass included
    size_t gpuBytes = 0;               // the world's buffers and shadow map
    int parts = 0;                     // figure parts drawn as instances
    int effects = 0;                   // shot and blast effects still to be seen
    float shake = 0;                   // how hard a blast shook the view (0..1)
    float vignette = 0;                // how far low health closed in the view (0..1)
    double buildMilliseconds = 0;      // CPU time spent making the frame's geometry, before any GL call
};

class WorldView {
  public:
    explicit WorldView(Engine& engine);
    ~WorldView();
    WorldView(const WorldView&) = delete;
    WorldView& operator=(const WorldView&) = delete;

    // Needs the GL context current. False (and `error` set) when the shaders do not build.
    bool Init(std::string* error);
    // The settings panel's preset: how far the view reaches and how much detail it shows.
    void SetQuality(GraphicsQuality quality) { quality_ = quality; }
    // Draws the world into a framebuffer of `width` x `height` pixels (in the reference canvas's
    // letterboxed place, so that the heads-up display lines up), when the running scene has a
    // main camera; else leaves the frame as it is. Needs the GL context current.
    void Draw(int width, int height);

    const WorldViewStats& stats() const { return stats_; }

  private:
    struct PropEntry {
        Ref<scenes::Prop> prop;
        Ref<BoxCollider> box;
        Mat4 placed{1};
        VertexRange range;
    };
    struct NpcEntry {
        Ref<NpcDamage> damage;
        Ref<NpcState> brain;
        Ref<NpcAttack> attack;
        Ref<Animator> animator;
        Ref<GameObject> model;
        FigureKind kind = FigureKind::Zombie;
        float height = 1.8f, bodyRadius = 0.35f, headRadius = 0.15f;
        float lastFire = 0;  // the attack's latest shot already drawn
        uint32_t seed = 0;   // its look
    };
    struct GrenadeEntry {
        Ref<Grenade> grenade;
        Vec3 lastPosition{0, 0, 0};
        float radius = 6;
        bool gone = false;  // its blast was drawn
    };
    struct WeaponModel {
        ModelMesh mesh;
        Vec3 muzzle{0, 0, 0};  // the barrel's end, model units
    };

    void Refresh();
    bool SceneChanged() const;
    void BuildCity();
    void TrackShots(const WorldCamera& camera, double now);
    void BuildFigures(std::vector<PartInstance>& parts, MeshBuilder& shadows, const WorldCamera& camera,
                      double now);
    // Grenades in flight, and a blast where one has gone off since the last frame.
    void BuildGrenades(MeshBuilder& opaque, double now);
    // The held weapon's placement (model units to world) in first person; false without one.
    bool WeaponPlacement(const WorldCamera& camera, double now, Mat4* placement, const WeaponModel** model);
    const WeaponModel& ModelFor(const std::string& name);
    Figure PlayerFigure(double now) const;

    Engine& engine_;
    GraphicsQuality quality_ = GraphicsQuality::High;
    std::unique_ptr<WorldRenderer> renderer_;
    CameraReader cameraReader_;
    ShotEffects shots_;
    WorldViewStats stats_;

    // The scene as last read.
    std::string sceneName_;
    int objectCount_ = -1;
    std::vector<PropEntry> props_;
    std::vector<Ref<scenes::Prop>> zones_;
    std::vector<NpcEntry> npcs_;
    std::vector<GrenadeEntry> grenades_;
    Ref<PlayerController> player_;
    Ref<WeaponSet> weapons_;
    Ref<MovementController> movement_;
    Ref<CapsuleCollider> capsule_;
    Ref<MouseLook> look_;
    Ref<WeaponBehaviour> trackedWeapon_;
    float trackedShot_ = 0;  // the tracked weapon's latest shot already drawn
    Vec3 lastMuzzle_{0, 0, 0};
    float aimBlend_ = 0;    // 0 from the hip .. 1 through the sights
    float readyBlend_ = 1;  // 0 lowered (reloading) .. 1 up

    std::vector<WorldVertex> cityVertices_;
    std::vector<WorldVertex> frameVertices_, shadowVertices_, markVertices_, glowVertices_, weaponVertices_,
        flashVertices_;
    std::vector<VertexRange> cityRanges_;
    std::vector<PartInstance> parts_;
    std::vector<Vec3> lamps_;  // the street lamps' lights
    std::vector<std::pair<float, Vec3>> nearLamps_;
    std::map<std::string, WeaponModel> weaponModels_;
    LookTable looks_;
};

}  // namespace velmora::app
