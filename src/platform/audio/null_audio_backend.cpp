// The recording, silent backend.
#include "null_audio_backend.h"

#include <algorithm>

namespace velmora {

void NullAudioBackend::Play(VoiceId voice, const AudioClip& clip, const VoiceParams& params) {
    // The name and parameters are copied, so a record stays readable after its clip is gone.
    if (record_) plays_.push_back({voice, clip.name, params});
}

void NullAudioBackend::UpdateVoice(VoiceId voice, const VoiceParams& params) {
    if (record_) updates_.push_back({voice, params});
}

void NullAudioBackend::Stop(VoiceId voice) {
    if (record_) stops_.push_back(voice);
}

void NullAudioBackend::SetMasterVolume(float volume) {
    // Kept even without recording, as is the listener's position: each overwrites a single value
    // and cannot grow over a long run.
    masterVolume_ = volume;
}

void NullAudioBackend::SetListener(Vec3 position, Quat /*rotation*/) {
    listenerPosition_ = position;
}

int NullAudioBackend::PlayCount(std::string_view clipName) const {
    return static_cast<int>(
        std::count_if(plays_.begin(), plays_.end(), [&](const PlayRecord& p) { return p.clip == clipName; }));
}

// Empties the three logs; master volume and listener position keep their last values.
void NullAudioBackend::Clear() {
    plays_.clear();
    updates_.clear();
    stops_.clear();
}

}  // namespace velmora
