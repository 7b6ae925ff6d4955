// The heads-up display's live readouts: the health bar and its number, the red damage flash with
// a marker toward the attacker, the magazine and reserve ammo with the reload cue, the health kit
// count on the "+" button and the green glow of a heal.
#pragma once

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "shooter/player_controller.h"
#include "shooter/weapon_set.h"

namespace velmora {

class HudReadout : public Component {
  public:
    Ref<PlayerController> player;
    Ref<WeaponSet> weapons;
    Ref<Image> healthBar;          // filled from the left by the share of hit points
    Ref<Text> healthText;          // the hit points, whole
    Ref<Image> damageFlash;        // over the whole view; its alpha rises with each hit and fades
    Ref<GameObject> damageMarker;  // on a circle round the crosshair, toward the latest attacker
    Ref<Text> ammoText;            // "magazine / reserve"
    Ref<GameObject> reloadCue;
    Ref<Text> reloadText;
    Ref<Text> kitCount;    // the health kits held, on the "+" button
    Ref<Image> healFlash;  // a green glow after a heal

    float flashSeconds = 0.7f;   // game time a damage flash or a heal glow takes to fade
    float markerSeconds = 1.5f;  // how long the attacker's marker stays
    float markerRadius = 120;    // pixels from the crosshair
    float flashAlpha = 0.45f;    // of the damage flash right after a hit

    void Update() override;

    // "30 / 120": the rounds in the magazine and the rounds carried besides.
    static std::string AmmoText(int magazine, int reserve);
    // The marker's angle in degrees, clockwise from straight ahead, for an attacker at `from` seen
    // by a view at `eye` looking along `forward`.
    static float BearingTo(Vec3 eye, Vec3 forward, Vec3 from);

  private:
    void ShowHealth(const PlayerController& body, float now);
    void ShowAmmo();
    float seenDamageTime_ = -16;
    float shownHitPoints_ = -1;
    float healTime_ = -16;
};

}  // namespace velmora
