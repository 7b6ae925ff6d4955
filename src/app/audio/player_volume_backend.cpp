// The player's volume on top of the game's.
#include "app/audio/player_volume_backend.h"

#include <cmath>

#include "platform/core/math.h"

namespace velmora::app {

void PlayerVolumeBackend::SetPlayerVolume(float volume) {
    playerVolume_ = std::isfinite(volume) ? Mathf::Clamp01(volume) : 1.0f;
    inner_->SetMasterVolume(gameVolume_ * playerVolume_);
}

void PlayerVolumeBackend::SetMasterVolume(float volume) {
    gameVolume_ = volume;
    inner_->SetMasterVolume(gameVolume_ * playerVolume_);
}

}  // namespace velmora::app
