// The player: hit points, aiming through the sights, the weapon root and the use action.
#pragma once

#include <optional>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/math.h"
#include "shooter/masks.h"

namespace velmora {

class InputState;
class MovementController;
class MouseLook;
class SightsAndBob;
class WeaponSet;
class WeaponSway;

class PlayerController : public Component {
  public:
    float hitPoints = 100;  // 0..maximumHitPoints
    float maximumHitPoints = 100;
    bool zoomed = false;  // aiming through the sights
    // Aim is held rather than toggled by each press of "Aim".
    bool holdToZoom = false;
    // The weapon root: carries the weapon set and the weapon sway; placed at the view every frame.
    Ref<GameObject> weaponObj;
    // The view the player aims with (the main camera); found by its tag "MainCamera" when empty.
    Ref<GameObject> viewObj;
    // Take the player out of its rig when it starts, so that the rig's moves do not carry it.
    bool detachFromRig = false;
    bool detachedOnStart = false;  // the player was taken out of its rig on start
    float useRange = 3;            // metres: how far the use action reaches
    uint32_t useMask = Masks::kPlayerShots;
    bool dead = false;
    float lastDamageTime = -16;  // seconds of game time
    // Where the latest hit came from (world position), when its source was known.
    Vec3 lastDamageFrom{0, 0, 0};
    bool lastDamageFromKnown = false;
    // Seconds of game time of the latest Teleport: the view snaps to the player for a moment
    // instead of gliding across the map.
    float teleportTime = -16;

    Event<float> onDamaged;  // the damage taken
    Event<> onDeath;

    Ref<InputState> input;
    Ref<MovementController> movement;
    Ref<WeaponSet> weapons;

    void Awake() override;
    // Restores normal speed (time scale 1): the mission's briefing starts at normal speed.
    void Start() override;
    void Update() override;
    void LateUpdate() override;

    // Takes hit points; at 0 the player dies (once). `from`: where the hit came from, if known.
    void ApplyDamage(float damage);
    void ApplyDamage(float damage, Vec3 from);
    // Gives hit points back, up to the maximum.
    void HealPlayer(float amount);
    // Puts the player at `position` (the capsule's centre) facing `rotation`'s heading, at rest.
    void Teleport(Vec3 position, Quat rotation);

    // The view's position and forward direction: where shots and the use action start.
    Vec3 ViewPosition() const;
    Vec3 ViewForward() const;
    // The use action: orders an aimed NPC that takes them (followOnUse). True when one was used.
    bool UseAimed();

  private:
    void TakeDamage(float damage, std::optional<Vec3> from);
    void UpdateZoom();
    void PlaceWeaponRoot();
    GameObject* View() const;
};

}  // namespace velmora
