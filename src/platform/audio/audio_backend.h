// What plays sound: the interface the audio system drives (silent headless, a mixer in the app).
#pragma once

#include <cstdint>

#include "audio_clip.h"
#include "platform/core/math.h"

namespace velmora {

// Names one playing of one clip, from Play to its end or Stop; never reused within the process.
using VoiceId = uint64_t;

enum class RolloffMode { Logarithmic, Linear };

// How a voice sounds. Volumes are 0..1 before the master volume is applied.
struct VoiceParams {
    float volume = 1;
    float pitch = 1;
    float spatialBlend = 0;  // 0 plain stereo, 1 fully placed in the world
    Vec3 position{0, 0, 0};  // world position of the source, metres
    bool loop = false;
    float dopplerLevel = 1;
    float minDistance = 1;    // metres within which the voice is at full volume
    float maxDistance = 500;  // metres beyond which it fades no further
    RolloffMode rolloff = RolloffMode::Logarithmic;
    bool operator==(const VoiceParams&) const = default;
};

// Called on the main thread only. A voice that is not stopped ends by itself when its clip has
// played out (unless it loops); the backend is not told of that end.
class AudioBackend {
  public:
    virtual ~AudioBackend() = default;
    virtual void Play(VoiceId voice, const AudioClip& clip, const VoiceParams& params) = 0;
    // The source of a playing voice moved or changed its volume.
    virtual void UpdateVoice(VoiceId voice, const VoiceParams& params) = 0;
    virtual void Stop(VoiceId voice) = 0;
    // The global volume, 0..1, applied on top of every voice.
    virtual void SetMasterVolume(float volume) = 0;
    // Where the ears are, for placed voices.
    virtual void SetListener(Vec3 position, Quat rotation) = 0;
};

}  // namespace velmora
