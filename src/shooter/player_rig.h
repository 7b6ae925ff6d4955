// Builds the player's rig the way every gameplay scene holds it:
//
//   Player Rig                    the rig (inactive until the mission places the player)
//     Player                      tag "Player", layer Player: input, capsule, body, controller, bob
//       Lean Point                the head while leaning, with its collider
//     Camera Pivot                mouse look and walking waves
//       Main Camera               tag "MainCamera": the view rig goes here
//     Weapon Root                 sway and the weapon set
//       <one child per weapon>    only the held one is active
#pragma once

#include "platform/core/engine.h"
#include "shooter/camera_animation.h"
#include "shooter/input_state.h"
#include "shooter/mouse_look.h"
#include "shooter/movement_controller.h"
#include "shooter/player_controller.h"
#include "shooter/sights_and_bob.h"
#include "shooter/weapon_set.h"
#include "shooter/weapon_sway.h"
#include "shooter/weapon_table.h"

namespace velmora {

struct PlayerRig {
    GameObject* rig = nullptr;
    GameObject* player = nullptr;
    GameObject* leanPoint = nullptr;
    GameObject* pivot = nullptr;
    GameObject* mainCamera = nullptr;
    GameObject* weaponRoot = nullptr;
    InputState* input = nullptr;
    CapsuleCollider* capsule = nullptr;
    MovementController* movement = nullptr;
    PlayerController* controller = nullptr;
    SightsAndBob* sights = nullptr;
    MouseLook* look = nullptr;
    CameraAnimation* cameraAnimation = nullptr;
    WeaponSway* sway = nullptr;
    WeaponSet* weapons = nullptr;
};

// Makes the rig with the player standing at `position` (the centre of its capsule), holding the
// weapons of `table`. Its components wake when the current build ends (at once outside one).
PlayerRig BuildPlayerRig(Engine& engine, const WeaponTable& table, Vec3 position,
                         GameObject* parent = nullptr);

}  // namespace velmora
