// The sound backend of the desktop game: clips from the sound folder played through SDL_mixer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/audio/audio_backend.h"

struct Mix_Chunk;

namespace velmora::app {

// How loud a voice comes out of each speaker, 0..1, with the master volume applied.
struct StereoGain {
    float left = 1;
    float right = 1;
    bool operator==(const StereoGain&) const = default;
};

// 0..1: what is left of a placed voice's volume `distance` metres from the ears. Full within
// minDistance; logarithmic rolloff falls as minDistance / distance, linear rolloff reaches 0 at
// maxDistance; beyond maxDistance neither fades further.
float DistanceGain(const VoiceParams& params, float distance);
// -1 (fully left) .. 1 (fully right): where a source at `source` sits for ears at `listener`
// turned by `rotation`; 0 straight ahead, behind, or at the ears themselves.
float PanOf(Vec3 listener, Quat rotation, Vec3 source);
// A voice's two speaker gains: its volume times the master volume, with distance and pan blended
// in by its spatialBlend (0 plays it plain, 1 fully placed).
StereoGain MixOf(const VoiceParams& params, float masterVolume, Vec3 listener, Quat rotation);

struct SdlMixerOptions {
    std::filesystem::path soundDir;  // where <clip name>.wav (or .ogg) files are found
    // The SDL audio driver to ask for ("dummy" plays into nothing); empty lets SDL choose. The
    // SDL_AUDIODRIVER environment variable wins over both.
    std::string driver;
    int channels = 32;  // voices heard at once; the oldest gives way beyond that [Limit: >= 1]
};

// Opens the audio device on construction; when none opens (or another mixer backend of the
// process holds it) it logs one warning and plays nothing. Pitch is not applied: the game's
// pitches are small variations of voices. Main thread only, like every backend.
class SdlMixerBackend final : public AudioBackend {
  public:
    explicit SdlMixerBackend(SdlMixerOptions options);
    ~SdlMixerBackend() override;
    SdlMixerBackend(const SdlMixerBackend&) = delete;
    SdlMixerBackend& operator=(const SdlMixerBackend&) = delete;

    // A clip is loaded on its first play and kept by name; one that cannot be loaded is logged
    // once and stays silent.
    void Play(VoiceId voice, const AudioClip& clip, const VoiceParams& params) override;
    void UpdateVoice(VoiceId voice, const VoiceParams& params) override;
    void Stop(VoiceId voice) override;
    void SetMasterVolume(float volume) override;
    void SetListener(Vec3 position, Quat rotation) override;

    // False when the game runs silent.
    bool deviceOpen() const { return open_; }
    const std::filesystem::path& soundDir() const { return options_.soundDir; }
    // True while the voice is heard: started, not stopped, not played out, not given way.
    bool IsPlaying(VoiceId voice) const;
    // The speaker gains the voice is playing at; empty once it is no longer heard.
    std::optional<StereoGain> GainOf(VoiceId voice) const;
    // Seconds of sound in the clip's file at pitch 1, loading it if need be; 0 when it cannot be
    // loaded or no device is open.
    float ClipSeconds(const AudioClip& clip);
    int LoadedClipCount() const;

    // Music: one looping clip at a time on channels of its own, at its own volume (not the
    // game's). A new clip crossfades in over `fadeSeconds` while the one before fades out; the
    // same clip again changes nothing. UpdateMusic moves the fades on by `dt` seconds of real time.
    void PlayMusic(const std::string& clipName, float fadeSeconds = 1.5f);
    void SetMusicVolume(float volume);
    void UpdateMusic(float dt);
    // The share (0..1) of its full volume at which the music clip plays now; 0 when it does not.
    float MusicShare(const std::string& clipName) const;

  private:
    struct Channel {
        VoiceId voice = 0;  // 0: free
        uint64_t startOrder = 0;
        VoiceParams params;
        StereoGain gain;
    };
    Mix_Chunk* Load(const AudioClip& clip);
    std::filesystem::path FileOf(const AudioClip& clip) const;
    // The channel playing `voice`, or -1; forgets voices whose channel has fallen silent.
    int ChannelOf(VoiceId voice) const;
    int PickChannel();
    void Apply(int channel);

    struct MusicSlot {
        std::string clip;
        int channel = -1;
        float share = 0, target = 0;
    };
    void ApplyMusic(MusicSlot& slot);

    SdlMixerOptions options_;
    MusicSlot music_[2];
    float musicVolume_ = 1;
    float musicFade_ = 1.5f;
    bool open_ = false;
    int frequency_ = 0;
    int bytesPerFrame_ = 0;
    mutable std::vector<Channel> channels_;
    std::unordered_map<std::string, Mix_Chunk*> chunks_;  // null: logged as missing
    uint64_t nextOrder_ = 1;
    float master_ = 1;
    Vec3 listener_{0, 0, 0};
    Quat listenerRotation_{1, 0, 0, 0};
};

// The folder the build writes the game's clips into.
std::filesystem::path DefaultSoundDir();

}  // namespace velmora::app
