// Play stopped and resumed, the countdown, the back key and the health kit.
#include "level/mission_play.h"

#include <cmath>

#include "earnings/api_manager.h"
#include "platform/audio/audio_system.h"
#include "platform/core/save_keys.h"
#include "platform/core/settings_store.h"
#include "services/ad_mob.h"

namespace velmora {

bool MissionPlay::Running() {
    return Apis::ApiManager::Instance().isGameStartted;
}

void MissionPlay::SetRunning(bool running) {
    Apis::ApiManager::Instance().isGameStartted = running;
}

void MissionPlay::SetVolume(float volume) {
    if (auto* audio = engine_.Get<AudioSystem>()) audio->SetGlobalVolume(volume);
}

void MissionPlay::ShowInterstitial() {
    if (AdMob* ads = AdMob::Instance()) {
        ads->HideBanner();
        ads->ShowInterstitial();
    }
}

void MissionPlay::HideBanner() {
    if (AdMob* ads = AdMob::Instance()) ads->HideBanner();
}

void MissionPlay::RequestBanner() {
    if (AdMob* ads = AdMob::Instance()) ads->RequestBanner();
}

std::string MissionCountdown::Format(float secondsLeft) {
    const int minutes = static_cast<int>(secondsLeft) / 60;
    const long seconds = std::lround(std::fmod(secondsLeft, 60.0f));
    return std::to_string(minutes) + ":" + std::to_string(seconds);
}

bool MissionCountdown::Step(float& secondsLeft, float dt, velmora::Text& display) {
    if (secondsLeft < 0) return false;
    secondsLeft -= dt;
    display.text = Format(secondsLeft);
    return secondsLeft <= 0;
}

bool CountBackKey(int& counter, bool downThisFrame) {
    if (!downThisFrame) return false;
    if (++counter < 2) return false;
    counter = 0;
    return true;
}

bool HealthKits::Use(float& hitPoints, SettingsStore& settings) {
    const int kits = settings.GetInt(save::kHealth);
    if (hitPoints > kHealAtOrBelow || kits < 1) return false;
    settings.SetInt(save::kHealth, kits - 1);
    hitPoints = kHealTo;
    return true;
}

}  // namespace velmora
