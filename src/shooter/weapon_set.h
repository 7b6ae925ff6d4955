// The weapons the player carries: which one is held (first the one stored under "EquipeItem"),
// the trigger, reloads, switching, the off-hand grenade throw and the melee blow.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/save_keys.h"
#include "shooter/weapon_behaviour.h"
#include "shooter/weapon_table.h"

namespace velmora {

class InputState;
class MouseLook;
class MovementController;
class PlayerController;
class Grenade;

// On the weapon root. Its weapons are WeaponBehaviours on child objects; only the held one's
// object is active. The player carries the weapon chosen in the shop and the sidearm.
class WeaponSet : public Component {
  public:
    // Every weapon of the set; filled with the children's weapons on creation when left empty.
    std::vector<Ref<WeaponBehaviour>> weapons;
    int sidearmNumber = 2;            // the pistol: always carried
    int defaultWeapon = 4;            // held first when "EquipeItem" names no weapon of the set
    int currentWeapon = 0;            // the number of the held weapon; 0 before the first is taken out
    float switchTime = -16;           // seconds of game time of the latest switch
    bool offhandThrowActive = false;  // a grenade throw is under way
    int grenades = 3;
    GrenadeStats grenade;
    AudioClipPtr explosionSnd;  // the thrown grenades' blast
    float meleeDamage = 45;
    float meleeRange = 2.2f;     // metres
    float meleeInterval = 0.8f;  // seconds
    float lastMeleeTime = -16;
    float hitMarkTime = -16;  // seconds of game time of the latest shot that hit an NPC
    // Auto-fire: while on, the held weapon fires while its sights rest on a living NPC within its
    // range that a ray from the view reaches (walls and props stop the ray). The player's setting
    // lives in the settings store under this key (1 on, 0 off; on when absent); a set follows it
    // only when `autoFireSetting` is on (the gameplay scene turns it on).
    static constexpr std::string_view kAutoFireKey = save::kAutoFire;
    bool autoFireSetting = false;
    bool autoFireOnTarget = false;  // this frame the sights rest on such an NPC

    Ref<PlayerController> player;
    Ref<InputState> input;
    Ref<MouseLook> look;
    Ref<MovementController> movement;

    Event<Grenade&> onGrenadeThrown;

    void Awake() override;
    // Takes out the weapon stored under "EquipeItem".
    void Start() override;
    void Update() override;

    // Gives every weapon of the set whose number is in `table` that row's stats, and the grenades theirs.
    void ApplyTable(const WeaponTable& table);
    WeaponBehaviour* CurrentWeaponBehaviour() const;
    WeaponBehaviour* FindWeapon(int number) const;
    // The carried weapons in the order the number keys reach them: the chosen one first.
    std::vector<WeaponBehaviour*> CarriedWeapons() const;
    // Takes out a carried weapon. Returns whether it is now held.
    bool SelectWeapon(int number);
    void NextWeapon();
    // Pulls the trigger once (what a frame of held fire does). Returns whether a shot went off.
    bool PullTrigger();
    bool ThrowGrenade();
    bool Melee();
    // Whether the sights rest on a living NPC in the held weapon's range, seen along the view.
    bool SightsOnEnemy() const;

  private:
    Routine Throw();
    Stance CurrentStance() const;
    PlayerController* Player() const;
};

}  // namespace velmora
