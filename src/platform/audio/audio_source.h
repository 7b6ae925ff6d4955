// A sound source on an object: its clip and how it sounds, played through the engine's AudioSystem.
#pragma once

#include "audio_backend.h"
#include "audio_clip.h"
#include "platform/core/component.h"

namespace velmora {

// The fields are read when a sound starts; volume, mute and the object's position are also
// followed while it plays. Without an AudioSystem in the engine every operation does nothing.
class AudioSource final : public Component {
  public:
    AudioClipPtr clip;
    float volume = 1;        // 0..1
    float pitch = 1;         // playback speed; the clip lasts length / |pitch| seconds
    float spatialBlend = 0;  // 0 plain stereo, 1 fully placed at the object
    bool loop = false;
    bool playOnAwake = true;  // plays `clip` whenever the source becomes enabled
    bool mute = false;        // plays silently (time still runs)
    float dopplerLevel = 1;
    bool bypassEffects = false;
    bool bypassListenerEffects = false;
    bool bypassReverbZones = false;
    float minDistance = 1;    // metres
    float maxDistance = 500;  // metres
    RolloffMode rolloffMode = RolloffMode::Logarithmic;

    // Starts `clip` from its beginning, cutting off what Play started before. Ignored while the
    // source is disabled or its object inactive, or without a clip.
    void Play();
    // Plays `oneShot` once at volume x volumeScale beside whatever plays already; overlapping
    // one-shots are allowed. Ignored in the same cases as Play.
    void PlayOneShot(const AudioClipPtr& oneShot, float volumeScale = 1);
    // Stops what Play started and every one-shot of this source.
    void Stop();
    // True from Play until the clip has played out in real time (never for a loop), or Stop.
    // One-shots do not count.
    bool isPlaying() const;

    void OnEnable() override;
    void OnDisable() override;

  private:
    VoiceId voice_ = 0;
};

}  // namespace velmora
