// Sources start and stop voices through the engine's audio system, when it has one.
#include "audio_source.h"

#include "audio_system.h"
#include "platform/core/engine.h"

namespace velmora {

void AudioSource::Play() {
    auto* audio = GetEngine().Get<AudioSystem>();
    if (!audio || !clip || !isActiveAndEnabled()) return;
    // Cuts off just the voice the last Play started. One-shot ids are not kept in voice_, so those
    // sounds run on.
    audio->Stop(voice_);
    voice_ = audio->Start(*this, *clip, 1, false);
}

void AudioSource::PlayOneShot(const AudioClipPtr& oneShot, float volumeScale) {
    auto* audio = GetEngine().Get<AudioSystem>();
    if (!audio || !oneShot || !isActiveAndEnabled()) return;
    audio->Start(*this, *oneShot, volumeScale, true);
}

// StopAll matches voices by source, so it also reaches one-shots whose ids were not kept. voice_
// is zeroed even when the engine has no audio system.
void AudioSource::Stop() {
    voice_ = 0;
    if (auto* audio = GetEngine().Get<AudioSystem>()) audio->StopAll(*this);
}

bool AudioSource::isPlaying() const {
    const auto* audio = GetEngine().Get<AudioSystem>();
    return audio && audio->IsPlaying(voice_);
}

void AudioSource::OnEnable() {
    if (playOnAwake) Play();
}

void AudioSource::OnDisable() {
    Stop();
}

}  // namespace velmora
