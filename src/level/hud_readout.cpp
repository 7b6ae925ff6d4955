// The heads-up display's live readouts.
#include "level/hud_readout.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/core/save_keys.h"
#include "platform/ui/ui_rect.h"

namespace velmora {
namespace {

// Refreshes the combat display once a frame from the player, the held weapon and the saved kit
// count. Update hands the body and the clock time to ShowHealth, which compares them with the hit
// points and damage time kept from earlier frames, then calls ShowAmmo. FadeLeft turns the age of
// a hit or heal into a strength, and at zero the widget is switched off. Without a player nothing
// is refreshed, while an unset widget is just skipped.
float YawOf(Vec3 v) {
    return glm::degrees(std::atan2(v.x, v.z));
}

// The share of a fade left `since` seconds after it started.
float FadeLeft(float since, float seconds) {
    // An age of 0.35 s in a 0.7 s fade leaves 0.5. The range test also keeps a zero `seconds` away
    // from the division.
    return since < 0 || since >= seconds ? 0.0f : 1.0f - since / seconds;
}

}  // namespace

std::string HudReadout::AmmoText(int magazine, int reserve) {
    return std::to_string(std::max(0, magazine)) + " / " + std::to_string(std::max(0, reserve));
}

float HudReadout::BearingTo(Vec3 eye, Vec3 forward, Vec3 from) {
    const Vec3 to = from - eye;
    // An attacker directly above or below has no horizontal direction, so the marker points
    // straight ahead.
    if (to.x * to.x + to.z * to.z < 1e-6f) return 0;
    // Yaw is 0 along +z and 90 along +x, so facing +z with the attacker at +x gives 90.
    return Mathf::DeltaAngle(YawOf(forward), YawOf(to));
}

void HudReadout::Update() {
    PlayerController* body = player.Get();
    if (!body) return;
    const float now = static_cast<float>(Clock().time);
    ShowHealth(*body, now);
    ShowAmmo();
    if (Text* kits = kitCount.Get())
        kits->text = std::to_string(std::max(0, Settings().GetInt(save::kHealth)));
}

void HudReadout::ShowHealth(const PlayerController& body, float now) {
    const float hp = std::clamp(body.hitPoints, 0.0f, body.maximumHitPoints);
    // The starting value of -1 keeps the first frame from counting as a heal, and rises of half a
    // point or less between frames start no glow.
    if (shownHitPoints_ >= 0 && hp > shownHitPoints_ + 0.5f) healTime_ = now;
    shownHitPoints_ = hp;
    const float share = body.maximumHitPoints > 0 ? hp / body.maximumHitPoints : 0;
    if (Image* bar = healthBar.Get()) {
        bar->SetFillAmount(share);
        bar->color = share > 0.5f    ? Color{0.3f, 0.8f, 0.35f, 0.95f}
                     : share > 0.25f ? Color{0.95f, 0.75f, 0.2f, 0.95f}
                                     : Color{0.9f, 0.2f, 0.15f, 0.95f};
    }
    // Rounding up keeps a player with 0.2 points left from reading as 0.
    if (Text* number = healthText.Get()) number->text = std::to_string(static_cast<int>(std::ceil(hp)));

    if (body.lastDamageTime > seenDamageTime_) seenDamageTime_ = body.lastDamageTime;
    const float sinceHit = now - seenDamageTime_;
    if (Image* flash = damageFlash.Get()) {
        const float left = FadeLeft(sinceHit, flashSeconds);
        flash->color.a = flashAlpha * left;
        flash->gameObject().SetActive(left > 0);
    }
    if (GameObject* marker = damageMarker.Get()) {
        const bool show = body.lastDamageFromKnown && FadeLeft(sinceHit, markerSeconds) > 0;
        marker->SetActive(show);
        if (show) {
            // Worked out anew each frame, so the marker swings round as the player turns.
            const float bearing = BearingTo(body.ViewPosition(), body.ViewForward(), body.lastDamageFrom);
            const float r = glm::radians(bearing);
            // Bearing 0 gives (0, -120) and bearing 90 gives (120, 0) at the default radius.
            if (auto* rect = marker->GetComponent<UiRect>())
                rect->offset = Vec2{std::sin(r), -std::cos(r)} * markerRadius;
            // The painter reads the turn about the view's axis as the marker's heading.
            marker->transform.SetLocalRotation(AngleAxis(bearing, Vec3{0, 0, 1}));
            // Doubling holds full strength for the first half of markerSeconds, then fades to
            // nothing.
            if (auto* image = marker->GetComponent<Image>())
                image->color.a = std::min(1.0f, 2 * FadeLeft(sinceHit, markerSeconds));
        }
    }
    if (Image* glow = healFlash.Get()) {
        const float left = FadeLeft(now - healTime_, flashSeconds * 1.5f);
        glow->color.a = 0.35f * left;
        glow->gameObject().SetActive(left > 0);
    }
}

void HudReadout::ShowAmmo() {
    const WeaponSet* set = weapons.Get();
    const WeaponBehaviour* weapon = set ? set->CurrentWeaponBehaviour() : nullptr;
    if (Text* text = ammoText.Get()) {
        text->text = weapon ? AmmoText(weapon->bulletsLeft, weapon->ammo) : "";
        // Low means a fifth of the clip or less: 6 rounds of 30. Multiplying avoids the rounding
        // of an integer division.
        const bool low = weapon && weapon->bulletsLeft * 5 <= weapon->bulletsPerClip;
        text->color = low ? Color{0.95f, 0.3f, 0.22f, 1} : Color::White();
    }
    GameObject* cue = reloadCue.Get();
    if (!cue) return;
    // Empty (or nearly): the cue says to reload, and while the reload runs that it does.
    const bool nearlyEmpty = weapon && weapon->bulletsLeft * 5 <= weapon->bulletsPerClip && weapon->ammo > 0;
    // With no reserve, a low magazine brings up no cue until it is empty, and then it reads NO
    // AMMO.
    const bool show = weapon && (weapon->reloading || nearlyEmpty || (weapon->bulletsLeft == 0));
    cue->SetActive(show);
    if (show)
        if (Text* t = reloadText.Get())
            t->text = weapon->reloading ? "RELOADING" : weapon->ammo > 0 ? "RELOAD" : "NO AMMO";
}

}  // namespace velmora
