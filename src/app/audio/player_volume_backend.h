// A sound backend wrapper that applies the player's volume setting on top of the game's own.
#pragma once

#include <memory>

#include "platform/audio/audio_backend.h"

namespace velmora::app {

// The game sets the global volume (1, or 0 when the player turns the sound off); the player's
// settings panel scales it. Both reach the wrapped backend as one master volume.
class PlayerVolumeBackend final : public AudioBackend {
  public:
    explicit PlayerVolumeBackend(std::shared_ptr<AudioBackend> inner) : inner_(std::move(inner)) {}

    // 0..1; sent to the backend at once.
    void SetPlayerVolume(float volume);
    float playerVolume() const { return playerVolume_; }
    AudioBackend& inner() const { return *inner_; }

    void Play(VoiceId voice, const AudioClip& clip, const VoiceParams& params) override {
        inner_->Play(voice, clip, params);
    }
    void UpdateVoice(VoiceId voice, const VoiceParams& params) override {
        inner_->UpdateVoice(voice, params);
    }
    void Stop(VoiceId voice) override { inner_->Stop(voice); }
    void SetMasterVolume(float volume) override;
    void SetListener(Vec3 position, Quat rotation) override { inner_->SetListener(position, rotation); }

  private:
    std::shared_ptr<AudioBackend> inner_;
    float gameVolume_ = 1;
    float playerVolume_ = 1;
};

}  // namespace velmora::app
