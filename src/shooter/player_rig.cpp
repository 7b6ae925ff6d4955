// The player's rig.
#include "shooter/player_rig.h"

#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_source.h"
#include "platform/physics/layers.h"

namespace velmora {

// Assembles the player's objects and components in one build and hands back pointers to them. The
// player, camera pivot and weapon root are siblings under the rig, so the player's transform does
// not carry the other two and code has to place them. Earlier pieces supply values and references
// to later ones, so the order matters: the movement component gives the capsule height and head
// height, and the table fills the weapon set. The cross-references are set inside the build,
// before the components wake.
PlayerRig BuildPlayerRig(Engine& engine, const WeaponTable& table, Vec3 position, GameObject* parent) {
    PlayerRig r;
    engine.Instantiate([&](Engine& e) {
        r.rig = e.CreateObject("Player Rig", parent);

        r.player = e.CreateObject("Player", r.rig);
        r.player->tag = "Player";
        r.player->layer = Layers::Player;
        r.player->transform.SetPosition(position);
        r.input = r.player->AddComponent<InputState>();  // first: the others read this frame's controls
        r.capsule = r.player->AddComponent<CapsuleCollider>();
        r.capsule->SetRadius(0.4f);
        r.movement = r.player->AddComponent<MovementController>();
        r.capsule->SetHeight(r.movement->standingHeight);
        r.controller = r.player->AddComponent<PlayerController>();
        r.sights = r.player->AddComponent<SightsAndBob>();

        r.leanPoint = e.CreateObject("Lean Point", r.player);
        r.leanPoint->layer = Layers::Player;
        r.leanPoint->transform.SetLocalPosition(Vec3{0, r.movement->targetHeadHeight, 0});
        // This collider lies in the player's own object tree, so CastShot passes over it when the
        // player is the shooter.
        auto* leanCollider = r.leanPoint->AddComponent<SphereCollider>();
        leanCollider->SetRadius(0.25f);
        r.movement->leanObj = r.leanPoint;
        r.movement->leanCol = leanCollider;

        r.pivot = e.CreateObject("Camera Pivot", r.rig);
        // The head height is added in world space here, while the lean point takes it as a local
        // offset. A position at y 1 and a head height of 0.8 would put the pivot at y 1.8.
        r.pivot->transform.SetPosition(position + kUp * r.movement->targetHeadHeight);
        r.look = r.pivot->AddComponent<MouseLook>();
        r.look->input = r.input;
        r.look->playerObj = r.player;
        r.cameraAnimation = r.pivot->AddComponent<CameraAnimation>();
        r.cameraAnimation->movement = r.movement;
        r.sights->cameraAnimation = r.cameraAnimation;

        r.mainCamera = e.CreateObject("Main Camera", r.pivot);
        r.mainCamera->tag = "MainCamera";
        r.mainCamera->AddComponent<AudioListener>();  // the player hears the world from the view

        r.weaponRoot = e.CreateObject("Weapon Root", r.rig);
        r.weaponRoot->layer = Layers::Weapon;
        r.sway = r.weaponRoot->AddComponent<WeaponSway>();
        r.sway->input = r.input;
        r.weapons = r.weaponRoot->AddComponent<WeaponSet>();
        for (const WeaponStats& stats : table.weapons) {
            // A row without a name is named by its number: number 3 gives "Weapon 3".
            GameObject* model = e.CreateObject(
                stats.name.empty() ? "Weapon " + std::to_string(stats.number) : stats.name, r.weaponRoot);
            model->layer = Layers::Weapon;
            auto* weapon = model->AddComponent<WeaponBehaviour>();
            weapon->Apply(stats);
            model->AddComponent<AudioSource>()->playOnAwake = false;
            weapon->audioSource = model->GetComponent<AudioSource>();
            weapon->fireSnd = table.Clip(stats.fireSound);
            weapon->reloadSnd = table.Clip(stats.reloadSound);
            weapon->emptySnd = table.Clip(stats.emptySound);
        }
        r.weapons->grenade = table.grenade;
        r.weapons->grenades = table.grenade.count;
        r.weapons->explosionSnd = table.Clip(table.grenade.explosionSound);
        r.weapons->player = r.controller;
        r.weapons->input = r.input;
        r.weapons->look = r.look;
        r.weapons->movement = r.movement;

        r.controller->weaponObj = r.weaponRoot;
        r.controller->viewObj = r.mainCamera;
        // With this set before waking, PlayerController::Awake skips its own search for the weapon
        // set.
        r.controller->weapons = r.weapons;
        r.sights->weapons = r.weapons;
        return r.rig;
    });
    return r;
}

}  // namespace velmora
