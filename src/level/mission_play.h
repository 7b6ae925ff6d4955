// What a mission's panels switch together when play stops or goes on: the ledger's run flag (the
// countdown and the play time run while it is up), the time scale, the global volume and the
// adverts (a banner while playing; an interstitial over the panels that end or pause play).
#pragma once

#include <optional>
#include <string>

#include "platform/core/engine.h"
#include "platform/ui/text.h"

namespace velmora {

class MissionPlay {
  public:
    explicit MissionPlay(Engine& engine) : engine_(engine) {}

    // The ledger's run flag.
    static bool Running();
    static void SetRunning(bool running);
    void SetTimeScale(float scale) { engine_.time.timeScale = scale; }
    // The global audio volume, 0 (silent) to 1.
    void SetVolume(float volume);
    // The banner hidden and an interstitial shown, as play stops behind a panel.
    static void ShowInterstitial();
    static void HideBanner();
    static void RequestBanner();

  private:
    Engine& engine_;
};

// The mission's countdown: seconds left, taken off in game time and shown as "m:s".
class MissionCountdown {
  public:
    // Whole minutes, then the seconds left over, rounded, with no leading zeros (65 s: "1:5").
    static std::string Format(float secondsLeft);
    // One frame of `dt` seconds off `secondsLeft` while it is 0 or more, shown on `display`; true
    // when the clock reached 0 in this frame.
    static bool Step(float& secondsLeft, float dt, velmora::Text& display);
};

// The device's back key, as the in-level and menu loops count it: every frame it is seen down adds
// 1, and the second such frame (in one press or two) opens the exit dialog; nothing clears the
// count on release.
bool CountBackKey(int& counter, bool downThisFrame);

// The health kit: at or below kHealAtOrBelow hit points, a kit held heals the player to kHealTo.
struct HealthKits {
    static constexpr float kHealAtOrBelow = 75;
    static constexpr float kHealTo = 100;
    // Takes a kit from the stored "Health" and heals; false (and nothing taken) when it cannot.
    static bool Use(float& hitPoints, SettingsStore& settings);
};

}  // namespace velmora
