// A backend that plays nothing, for headless runs and, recording every request, for tests.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "audio_backend.h"

namespace velmora {

class NullAudioBackend final : public AudioBackend {
  public:
    // Without `record` nothing is kept: the headless game's choice, since a bot's long run would
    // otherwise hold every voice it ever started, moved and stopped.
    explicit NullAudioBackend(bool record = true) : record_(record) {}

    struct PlayRecord {
        VoiceId voice = 0;
        std::string clip;  // the clip's name
        VoiceParams params;
    };
    struct UpdateRecord {
        VoiceId voice = 0;
        VoiceParams params;
    };

    void Play(VoiceId voice, const AudioClip& clip, const VoiceParams& params) override;
    void UpdateVoice(VoiceId voice, const VoiceParams& params) override;
    void Stop(VoiceId voice) override;
    void SetMasterVolume(float volume) override;
    void SetListener(Vec3 position, Quat rotation) override;

    // In the order they were asked for.
    const std::vector<PlayRecord>& plays() const { return plays_; }
    const std::vector<UpdateRecord>& updates() const { return updates_; }
    const std::vector<VoiceId>& stops() const { return stops_; }
    float masterVolume() const { return masterVolume_; }
    Vec3 listenerPosition() const { return listenerPosition_; }
    // How many times the clip of that name was started.
    int PlayCount(std::string_view clipName) const;
    void Clear();

  private:
    std::vector<PlayRecord> plays_;
    std::vector<UpdateRecord> updates_;
    std::vector<VoiceId> stops_;
    bool record_;
    float masterVolume_ = 1;
    Vec3 listenerPosition_{0, 0, 0};
};

}  // namespace velmora
