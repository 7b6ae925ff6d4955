// The engine's sound: the global volume, the voices of every source and the backend that plays them.
#pragma once

#include <memory>
#include <vector>

#include "audio_backend.h"
#include "platform/core/engine.h"

namespace velmora {

class AudioListener;
class AudioSource;

// Reached by sources as engine.Get<AudioSystem>(); without one, sources stay silent. Voices end by
// real time (a paused game still finishes its sounds). Must not outlive its engine.
class AudioSystem final : public EngineSystem {
  public:
    AudioSystem(Engine& engine, std::shared_ptr<AudioBackend> backend);
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // Makes a system, provides it to the engine as a service and adds it to the frame.
    static std::shared_ptr<AudioSystem> Install(Engine& engine, std::shared_ptr<AudioBackend> backend);

    // The global volume, 0..1: 0 silences everything, 1 is full volume.
    float globalVolume() const { return globalVolume_; }
    void SetGlobalVolume(float volume);

    AudioBackend& backend() const { return *backend_; }
    int PlayingVoiceCount() const { return static_cast<int>(voices_.size()); }

    // For AudioSource: start a voice of `clip` for `source` (0 when nothing can play), stop them.
    VoiceId Start(AudioSource& source, const AudioClip& clip, float volumeScale, bool oneShot);
    void Stop(VoiceId voice);
    void StopAll(const AudioSource& source);
    bool IsPlaying(VoiceId voice) const;

    // For AudioListener: the ears that placed voices are heard from. A listener registers when it
    // is enabled, so the system is installed before scenes are built.
    void SetListener(AudioListener* listener);
    void ClearListener(const AudioListener* listener);

    // Drops voices that have played out; tells the backend of moved sources and the listener.
    void PostUpdate() override;
    void OnComponentDestroyed(Component& component) override;

  private:
    struct Voice {
        VoiceId id = 0;
        AudioSource* source = nullptr;
        bool oneShot = false;
        double end = 0;  // realtimeSinceStartup at which it has played out
        float volumeScale = 1;
        VoiceParams sent;
    };
    bool PlayedOut(const Voice& voice) const;
    VoiceParams ParamsOf(const AudioSource& source, float volumeScale, bool oneShot) const;

    Engine& engine_;
    std::shared_ptr<AudioBackend> backend_;
    std::vector<Voice> voices_;
    AudioListener* listener_ = nullptr;
    float globalVolume_ = 1;
    bool listenerSent_ = false;
    Vec3 listenerPosition_{0, 0, 0};
    Quat listenerRotation_{1, 0, 0, 0};
};

}  // namespace velmora
