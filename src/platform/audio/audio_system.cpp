// Voices: started for sources, followed while they play, dropped when played out or stopped.
#include "audio_system.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "audio_listener.h"
#include "audio_source.h"
#include "platform/core/math.h"

namespace velmora {
namespace {

// Shared by every audio system of the process, so a source's old voice id never names a voice of
// a system installed after it.
std::atomic<VoiceId> g_nextVoice{1};

}  // namespace

// The backend must not be null, since it is used at once: it is given the starting volume so that
// both sides agree from the beginning.
AudioSystem::AudioSystem(Engine& engine, std::shared_ptr<AudioBackend> backend)
    : engine_(engine), backend_(std::move(backend)) {
    backend_->SetMasterVolume(globalVolume_);
}

AudioSystem::~AudioSystem() {
    // The backend is shared and may live on after this system, so the voices still in the list are
    // stopped explicitly.
    for (const Voice& v : voices_) backend_->Stop(v.id);
    // The engine's list holds a bare pointer to this system, which has to go before the memory
    // does.
    engine_.RemoveSystem(this);
}

std::shared_ptr<AudioSystem> AudioSystem::Install(Engine& engine, std::shared_ptr<AudioBackend> backend) {
    auto system = std::make_shared<AudioSystem>(engine, std::move(backend));
    engine.Provide<AudioSystem>(system);
    engine.AddSystem(system.get());
    return system;
}

void AudioSystem::SetGlobalVolume(float volume) {
    // A NaN volume becomes silence instead of reaching the backend.
    globalVolume_ = std::isnan(volume) ? 0.0f : Mathf::Clamp01(volume);
    backend_->SetMasterVolume(globalVolume_);
}

VoiceParams AudioSystem::ParamsOf(const AudioSource& source, float volumeScale, bool oneShot) const {
    VoiceParams p;
    // The source's volume is clamped before scaling and the product again after it: volume 2 at
    // scale 0.5 gives 0.5, and volume 0.5 at scale 3 gives 1.5, sent as 1. A negative scale counts
    // as 0.
    const float volume = source.mute ? 0.0f : Mathf::Clamp01(source.volume) * std::max(volumeScale, 0.0f);
    p.volume = std::isnan(volume) ? 0.0f : Mathf::Clamp01(volume);
    p.pitch = source.pitch;
    p.spatialBlend = Mathf::Clamp01(source.spatialBlend);
    p.position = source.transform().position();
    // A one-shot from a looping source must still end, otherwise its voice would stay until it is
    // stopped.
    p.loop = source.loop && !oneShot;
    p.dopplerLevel = source.dopplerLevel;
    p.minDistance = source.minDistance;
    p.maxDistance = source.maxDistance;
    p.rolloff = source.rolloffMode;
    return p;
}

VoiceId AudioSystem::Start(AudioSource& source, const AudioClip& clip, float volumeScale, bool oneShot) {
    Voice v;
    // Relaxed order is enough because the ids need to be unique and nothing else hangs on them.
    // Counting from 1 leaves 0 to mean no voice.
    v.id = g_nextVoice.fetch_add(1, std::memory_order_relaxed);
    v.source = &source;
    v.oneShot = oneShot;
    v.volumeScale = volumeScale;
    v.sent = ParamsOf(source, volumeScale, oneShot);
    // The sign is dropped because playing backwards takes as long as forwards: a 3 s clip at pitch
    // -1.5 ends 2 s from now. The negated test below also catches a NaN pitch, which then gets no
    // end.
    const float speed = std::fabs(v.sent.pitch);
    // At pitch 0 the clip never advances, so it never ends.
    v.end = v.sent.loop || !(speed > 0)
                ? std::numeric_limits<double>::infinity()
                : engine_.time.realtimeSinceStartup + std::max(clip.length, 0.0f) / speed;
    backend_->Play(v.id, clip, v.sent);
    voices_.push_back(v);
    return v.id;
}

// An id that is 0 or no longer listed is ignored, so a source may hand in the id of a voice that
// PostUpdate has already dropped.
void AudioSystem::Stop(VoiceId voice) {
    if (voice == 0) return;
    auto it = std::find_if(voices_.begin(), voices_.end(), [voice](const Voice& v) { return v.id == voice; });
    if (it == voices_.end()) return;
    voices_.erase(it);
    backend_->Stop(voice);
}

void AudioSystem::StopAll(const AudioSource& source) {
    // The ids are collected while erasing and the backend is told afterwards, when voices_ is
    // already consistent.
    std::vector<VoiceId> stopped;
    std::erase_if(voices_, [&](const Voice& v) {
        if (v.source != &source) return false;
        stopped.push_back(v.id);
        return true;
    });
    for (VoiceId id : stopped) backend_->Stop(id);
}

// A voice ends when the clock is within the engine's wait tolerance of its end, as waits do.
bool AudioSystem::PlayedOut(const Voice& v) const {
    return engine_.time.realtimeSinceStartup + GameTime::kWaitEpsilon >= v.end;
}

// A played-out voice stays listed until the next PostUpdate, so the clock is checked here as well
// as the list.
bool AudioSystem::IsPlaying(VoiceId voice) const {
    if (voice == 0) return false;
    auto it = std::find_if(voices_.begin(), voices_.end(), [voice](const Voice& v) { return v.id == voice; });
    return it != voices_.end() && !PlayedOut(*it);
}

void AudioSystem::SetListener(AudioListener* listener) {
    listener_ = listener;
    // Makes the next PostUpdate send the pose even if the new listener stands exactly where the
    // old one did.
    listenerSent_ = false;
}

void AudioSystem::ClearListener(const AudioListener* listener) {
    // If another listener has registered meanwhile, disabling the older one must leave the newer
    // in place.
    if (listener_ == listener) listener_ = nullptr;
}

void AudioSystem::PostUpdate() {
    // Finished voices go first, without a backend Stop, so that the loop below sends no updates
    // for them.
    std::erase_if(voices_, [this](const Voice& v) { return PlayedOut(v); });
    for (Voice& v : voices_) {
        const VoiceParams now = ParamsOf(*v.source, v.volumeScale, v.oneShot);
        // Only what a playing voice follows; pitch and looping stay as they started.
        if (now.volume != v.sent.volume || now.position != v.sent.position) {
            v.sent.volume = now.volume;
            v.sent.position = now.position;
            backend_->UpdateVoice(v.id, v.sent);
        }
    }
    if (listener_) {
        const Vec3 position = listener_->transform().position();
        const Quat rotation = listener_->transform().rotation();
        if (!listenerSent_ || position != listenerPosition_ || rotation != listenerRotation_) {
            listenerSent_ = true;
            listenerPosition_ = position;
            listenerRotation_ = rotation;
            backend_->SetListener(position, rotation);
        }
    }
}

// Voices and listener_ hold raw pointers that PostUpdate dereferences. The engine calls this
// before it deletes a component, which is the moment to drop them.
void AudioSystem::OnComponentDestroyed(Component& component) {
    if (&component == listener_) listener_ = nullptr;
    if (auto* source = dynamic_cast<AudioSource*>(&component)) StopAll(*source);
}

}  // namespace velmora
