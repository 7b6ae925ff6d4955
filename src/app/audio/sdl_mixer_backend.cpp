// Voices on SDL_mixer channels: clips cached by name, gains from the listener, oldest voice gives way.
#include "app/audio/sdl_mixer_backend.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <system_error>

#include <SDL.h>
#include <SDL_mixer.h>

#include "platform/core/log.h"
#include "platform/core/math.h"

namespace velmora::app {
namespace {

// SDL_mixer's channels and chunks are process-wide: one backend at a time may own them.
bool g_mixerInUse = false;

// A source fully to one side still reaches the far ear a little, as it would a real head.
constexpr float kFarEarFloor = 0.25f;

// Clip names become file names: only plain names, so no name reaches outside the sound folder.
bool UsableAsFileName(const std::string& name) {
    // Refusing a leading dot rules out ".." and hidden files, and the character test below rules
    // out path separators: "step.01" passes, "a/b" does not.
    if (name.empty() || name.front() == '.') return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
    });
}

int ToMixVolume(float gain) {
    // MIX_MAX_VOLUME is 128, so a gain of 0.5 becomes 64. Clamping first keeps the result within
    // what Mix_Volume takes as a volume, as a negative number would merely query it.
    return static_cast<int>(std::lround(Mathf::Clamp01(gain) * MIX_MAX_VOLUME));
}
Uint8 ToPanning(float share) {
    // A share of 0.25 becomes 64 of 255.
    return static_cast<Uint8>(std::lround(Mathf::Clamp01(share) * 255));
}

}  // namespace

float DistanceGain(const VoiceParams& params, float distance) {
    // The floor keeps the divisions below away from zero, and the next line keeps the range from
    // being reversed, which std::clamp does not allow.
    const float minDistance = std::max(params.minDistance, 1e-3f);
    const float maxDistance = std::max(params.maxDistance, minDistance);
    // A distance that is not finite counts as the farthest one.
    const float d = std::clamp(std::isfinite(distance) ? distance : maxDistance, minDistance, maxDistance);
    if (params.rolloff == RolloffMode::Linear) {
        // With no span between the two distances the slope would divide by zero, so the gain is a
        // plain step from 1 to 0.
        if (maxDistance <= minDistance) return distance <= minDistance ? 1.0f : 0.0f;
        // Falls evenly to 0 at maxDistance: with 2 and 10, a source at 6 gets 0.5.
        return 1 - (d - minDistance) / (maxDistance - minDistance);
    }
    // Inverse falloff: with a minDistance of 2, a source at 8 gets 0.25. As d stops at
    // maxDistance, the gain levels off there instead of reaching 0.
    return minDistance / d;
}

float PanOf(Vec3 listener, Quat rotation, Vec3 source) {
    const Vec3 toSource = source - listener;
    const float length = glm::length(toSource);
    // A source on top of the listener has no direction, so it is centred. Written as a negation,
    // the test also catches a NaN length.
    if (!(length > 1e-4f)) return 0;
    const Vec3 right = rotation * kRight;
    // The projection on the listener's right is -1 at the far left, 0 straight ahead or behind,
    // and 1 at the far right; 45 degrees to the right gives about 0.71. The clamp removes rounding
    // excess.
    return Mathf::Clamp(glm::dot(toSource / length, right), -1.0f, 1.0f);
}

StereoGain MixOf(const VoiceParams& params, float masterVolume, Vec3 listener, Quat rotation) {
    const float blend = Mathf::Clamp01(params.spatialBlend);
    float gain = Mathf::Clamp01(params.volume) * Mathf::Clamp01(masterVolume);
    float pan = 0;
    if (blend > 0) {
        // The blend moves between no distance effect and the full one: a distance gain of 0.2 at a
        // blend of 0.5 gives a factor of 0.6.
        gain *= Mathf::LerpUnclamped(1, DistanceGain(params, glm::length(params.position - listener)), blend);
        pan = blend * PanOf(listener, rotation, params.position);
    }
    // The near ear keeps the full gain and just the far one is lowered. At a pan of 0.5 the far
    // ear gets 1 - 0.75 * 0.5 = 0.625.
    const float farEar = 1 - (1 - kFarEarFloor) * std::fabs(pan);
    return {gain * (pan > 0 ? farEar : 1.0f), gain * (pan < 0 ? farEar : 1.0f)};
}

SdlMixerBackend::SdlMixerBackend(SdlMixerOptions options) : options_(std::move(options)) {
    // PickChannel needs at least one channel to choose from.
    options_.channels = std::max(options_.channels, 1);
    if (g_mixerInUse) {
        Debug::LogWarning("Another sound mixer already holds the audio device; this game runs silent");
        // The early returns here skip the line that sets open_, so the playing methods do nothing
        // and the destructor leaves the other backend's mixer alone.
        return;
    }
    // The driver asked for is only a default: SDL_AUDIODRIVER in the environment still decides.
    const bool askDriver = !options_.driver.empty() && !std::getenv("SDL_AUDIODRIVER");
    if (askDriver) SDL_SetHint(SDL_HINT_AUDIODRIVER, options_.driver.c_str());
    const bool audioUp = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    // The hint is needed just while the subsystem starts, so it is reset before anything else can
    // be affected by it.
    if (askDriver) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (!audioUp ||
        Mix_OpenAudioDevice(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024, nullptr,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE) != 0) {
        Debug::LogWarning(std::string("No sound device could be opened (") + SDL_GetError() +
                          "); the game runs silent");
        // SDL counts subsystem starts, so a successful one must be matched by a quit when the
        // device itself fails to open.
        if (audioUp) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    Mix_Init(MIX_INIT_OGG);  // without it .ogg clips fail to load and are logged; .wav still plays
    int frequency = 0, speakers = 0;
    Uint16 format = 0;
    // The flags above let the device choose another rate or speaker count, so the real values are
    // asked for. ClipSeconds depends on them.
    Mix_QuerySpec(&frequency, &format, &speakers);
    frequency_ = frequency;
    // For two speakers at 16 bits this is 4 bytes.
    bytesPerFrame_ = speakers * static_cast<int>(SDL_AUDIO_BITSIZE(format) / 8);
    // The voices' channels, then two for the music's crossfade.
    Mix_AllocateChannels(options_.channels + 2);
    // With 32 voice channels the music gets 32 and 33. channels_ does not cover these two, so
    // PickChannel cannot take them for a voice.
    for (int i = 0; i < 2; ++i) music_[i].channel = options_.channels + i;
    channels_.resize(static_cast<size_t>(options_.channels));
    g_mixerInUse = true;
    open_ = true;
}

SdlMixerBackend::~SdlMixerBackend() {
    if (!open_) return;
    // Chunks may only be freed once no channel plays them.
    Mix_HaltChannel(-1);
    // A null entry marks a clip that failed to load, so there is nothing to free.
    for (auto& [name, chunk] : chunks_)
        if (chunk) Mix_FreeChunk(chunk);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    // Cleared after the shutdown is complete, so the next backend finds the device free.
    g_mixerInUse = false;
}

void SdlMixerBackend::PlayMusic(const std::string& clipName, float fadeSeconds) {
    if (!open_) return;
    // Asking again for music that is playing or fading in changes nothing, not even the fade time.
    // A clip that is fading out does not count and is started anew.
    for (MusicSlot& slot : music_)
        if (slot.clip == clipName && slot.target > 0) return;
    // The lower limit keeps UpdateMusic from dividing by zero; a fade of 0 becomes a very short
    // one.
    musicFade_ = std::max(fadeSeconds, 0.01f);
    // The slot that is quieter takes the new clip; the other fades out.
    MusicSlot& in = music_[0].share <= music_[1].share ? music_[0] : music_[1];
    MusicSlot& out = &in == &music_[0] ? music_[1] : music_[0];
    out.target = 0;
    AudioClip clip;
    clip.name = clipName;
    // If the clip cannot be loaded, the slot is left empty and the old music still fades to
    // silence.
    Mix_Chunk* chunk = Load(clip);
    // The chosen slot may still carry the tail of an earlier fade when the music changes quickly;
    // that tail is cut off here.
    Mix_HaltChannel(in.channel);
    in.clip = chunk ? clipName : std::string();
    in.share = 0;
    in.target = chunk ? 1.0f : 0.0f;
    if (chunk) {
        // The channel is brought to silence before it starts, otherwise the clip would begin at
        // the volume of its predecessor.
        ApplyMusic(in);
        Mix_PlayChannel(in.channel, chunk, -1);
    }
}

void SdlMixerBackend::SetMusicVolume(float volume) {
    musicVolume_ = Mathf::Clamp01(volume);
    for (MusicSlot& slot : music_) ApplyMusic(slot);
}

void SdlMixerBackend::UpdateMusic(float dt) {
    // Written as a negation so that a NaN dt is refused along with zero and negative ones.
    if (!open_ || !(dt > 0)) return;
    for (MusicSlot& slot : music_) {
        if (slot.clip.empty()) continue;
        const float step = dt / musicFade_;
        // Moves by dt / musicFade_, so a 2 second fade with a dt of 0.1 changes the share by 0.05
        // per call; min and max stop it exactly on the target.
        slot.share = slot.share < slot.target ? std::min(slot.target, slot.share + step)
                                              : std::max(slot.target, slot.share - step);
        ApplyMusic(slot);
        // A slot is released once it has faded out and is meant to stay out; the cleared name
        // marks it as free.
        if (slot.share <= 0 && slot.target <= 0) {
            Mix_HaltChannel(slot.channel);
            slot.clip.clear();
        }
    }
}

void SdlMixerBackend::ApplyMusic(MusicSlot& slot) {
    // The level is the fade's share times the music setting. master_ plays no part, so
    // SetMasterVolume does not change the music.
    if (open_ && slot.channel >= 0) Mix_Volume(slot.channel, ToMixVolume(slot.share * musicVolume_));
}

float SdlMixerBackend::MusicShare(const std::string& clipName) const {
    for (const MusicSlot& slot : music_)
        if (!slot.clip.empty() && slot.clip == clipName && Mix_Playing(slot.channel)) return slot.share;
    return 0;
}

std::filesystem::path SdlMixerBackend::FileOf(const AudioClip& clip) const {
    // A clip's own file wins over its name, and a relative one is taken from the sound folder.
    if (!clip.file.empty()) return clip.file.is_absolute() ? clip.file : options_.soundDir / clip.file;
    // With an error code the check reports failure by returning false instead of throwing, so an
    // unreadable path counts as not found.
    std::error_code ec;
    for (const char* extension : {".wav", ".ogg"}) {
        std::filesystem::path file = options_.soundDir / (clip.name + extension);
        if (std::filesystem::is_regular_file(file, ec)) return file;
    }
    return {};
}

namespace {

// The file is opened and closed here: SDL_mixer 2.6 leaves the file's handle open when it cannot
// tell the file's format, which Mix_LoadWAV would lose.
Mix_Chunk* LoadChunk(const std::filesystem::path& file) {
    SDL_RWops* in = SDL_RWFromFile(file.c_str(), "rb");
    if (!in) return nullptr;
    Mix_Chunk* chunk = Mix_LoadWAV_RW(in, 0);
    SDL_RWclose(in);
    return chunk;
}

}  // namespace

Mix_Chunk* SdlMixerBackend::Load(const AudioClip& clip) {
    // The cache goes by name alone, so a second clip with the same name gets the first one's
    // sound. Failures are stored as null, which limits the warning to one per name but also means
    // that a file added later is not tried.
    if (auto it = chunks_.find(clip.name); it != chunks_.end()) return it->second;
    Mix_Chunk* chunk = nullptr;
    if (clip.file.empty() && !UsableAsFileName(clip.name)) {
        Debug::LogWarning("The clip name \"" + clip.name +
                          "\" cannot name a sound file; the clip stays silent");
    } else if (const std::filesystem::path file = FileOf(clip); file.empty()) {
        Debug::LogWarning("No sound file for the clip \"" + clip.name + "\" (" + clip.name +
                          ".wav or .ogg in " + options_.soundDir.string() + "); the clip stays silent");
    } else if (chunk = LoadChunk(file); !chunk) {
        Debug::LogWarning("The sound file " + file.string() + " of the clip \"" + clip.name +
                          "\" cannot be read (" + SDL_GetError() + "); the clip stays silent");
    }
    chunks_.emplace(clip.name, chunk);
    return chunk;
}

int SdlMixerBackend::ChannelOf(VoiceId voice) const {
    // Zero marks a channel without a voice, so looking it up must not match the free channels.
    if (voice == 0) return -1;
    for (size_t i = 0; i < channels_.size(); ++i) {
        if (channels_[i].voice != voice) continue;
        if (Mix_Playing(static_cast<int>(i))) return static_cast<int>(i);
        // Channels that end are noticed here, at the next lookup, and not through a callback.
        channels_[i].voice = 0;  // played out by itself
        return -1;
    }
    return -1;
}

// A free channel, else the one whose voice started first, sparing loops while one-shots remain.
int SdlMixerBackend::PickChannel() {
    int oldest = -1, oldestOneShot = -1;
    for (size_t i = 0; i < channels_.size(); ++i) {
        const int ch = static_cast<int>(i);
        const Channel& c = channels_[i];
        if (c.voice == 0 || !Mix_Playing(ch)) return ch;
        // startOrder grows with each Play, so the smallest is the voice that has run longest. With
        // a loop at 1 and one-shots at 4 and 7, the one-shot at 4 gives way.
        if (oldest < 0 || c.startOrder < channels_[oldest].startOrder) oldest = ch;
        if (!c.params.loop && (oldestOneShot < 0 || c.startOrder < channels_[oldestOneShot].startOrder))
            oldestOneShot = ch;
    }
    return oldestOneShot >= 0 ? oldestOneShot : oldest;
}

void SdlMixerBackend::Apply(int channel) {
    Channel& c = channels_[static_cast<size_t>(channel)];
    c.gain = MixOf(c.params, master_, listener_, listenerRotation_);
    const float loudest = std::max(c.gain.left, c.gain.right);
    // The volume carries the louder ear and the panning the ratio of the two. Gains of 0.2 and 0.8
    // give a volume of 102 and a panning of 64 and 255.
    Mix_Volume(channel, ToMixVolume(loudest));
    // Panning at 255/255 removes the effect; a mono device refuses it, which costs only the pan.
    if (loudest > 0)
        Mix_SetPanning(channel, ToPanning(c.gain.left / loudest), ToPanning(c.gain.right / loudest));
    else
        Mix_SetPanning(channel, 255, 255);
}

void SdlMixerBackend::Play(VoiceId voice, const AudioClip& clip, const VoiceParams& params) {
    if (!open_) return;
    // Loaded before a channel is picked, so a clip that cannot be played does not cut off a
    // running voice.
    Mix_Chunk* chunk = Load(clip);
    if (!chunk) return;
    const int channel = PickChannel();
    // Halting first: a channel that ends drops its effects, which would take the new panning.
    Mix_HaltChannel(channel);
    Channel& c = channels_[static_cast<size_t>(channel)];
    // Overwriting the whole record drops the voice that held the channel; later calls with its id
    // find nothing and do nothing.
    c = Channel{voice, nextOrder_++, params, {}};
    Apply(channel);
    if (Mix_PlayChannel(channel, chunk, params.loop ? -1 : 0) < 0) {
        Debug::LogWarning("The clip \"" + clip.name + "\" could not be played (" + SDL_GetError() + ")");
        // The channel was claimed before the attempt, so it is given back.
        c.voice = 0;
    }
}

void SdlMixerBackend::UpdateVoice(VoiceId voice, const VoiceParams& params) {
    if (!open_) return;
    const int channel = ChannelOf(voice);
    if (channel < 0) return;
    // A changed `loop` affects PickChannel's choice but not the repeat count, which was fixed when
    // the voice started.
    channels_[static_cast<size_t>(channel)].params = params;
    Apply(channel);
}

void SdlMixerBackend::Stop(VoiceId voice) {
    if (!open_) return;
    const int channel = ChannelOf(voice);
    if (channel < 0) return;
    Mix_HaltChannel(channel);
    channels_[static_cast<size_t>(channel)].voice = 0;
}

void SdlMixerBackend::SetMasterVolume(float volume) {
    // Kept even when no device is open. A value that is not finite counts as silence.
    master_ = std::isfinite(volume) ? Mathf::Clamp01(volume) : 0.0f;
    if (!open_) return;
    for (size_t i = 0; i < channels_.size(); ++i)
        if (ChannelOf(channels_[i].voice) >= 0) Apply(static_cast<int>(i));
}

void SdlMixerBackend::SetListener(Vec3 position, Quat rotation) {
    listener_ = position;
    listenerRotation_ = rotation;
    if (!open_) return;
    // Voices with a blend of 0 do not depend on the listener, so their gains need no update.
    for (size_t i = 0; i < channels_.size(); ++i)
        if (channels_[i].params.spatialBlend > 0 && ChannelOf(channels_[i].voice) >= 0)
            Apply(static_cast<int>(i));
}

bool SdlMixerBackend::IsPlaying(VoiceId voice) const {
    return open_ && ChannelOf(voice) >= 0;
}

std::optional<StereoGain> SdlMixerBackend::GainOf(VoiceId voice) const {
    const int channel = open_ ? ChannelOf(voice) : -1;
    // No value means the voice is not playing, which differs from one that plays at zero gain.
    if (channel < 0) return std::nullopt;
    return channels_[static_cast<size_t>(channel)].gain;
}

float SdlMixerBackend::ClipSeconds(const AudioClip& clip) {
    if (!open_ || frequency_ <= 0 || bytesPerFrame_ <= 0) return 0;
    const Mix_Chunk* chunk = Load(clip);
    if (!chunk) return 0;
    // Chunks are converted to the device's format on loading, so bytes divide by its frame size
    // and rate: 176400 bytes at 4 per frame and 44100 Hz last 1 second. Asking also loads the clip
    // into the cache.
    return static_cast<float>(chunk->alen) / static_cast<float>(bytesPerFrame_) /
           static_cast<float>(frequency_);
}

int SdlMixerBackend::LoadedClipCount() const {
    // Failed loads stay in the cache as null and are not counted.
    return static_cast<int>(std::count_if(chunks_.begin(), chunks_.end(),
                                          [](const auto& entry) { return entry.second != nullptr; }));
}

std::filesystem::path DefaultSoundDir() {
    return VELMORA_SOUND_DIR;
}

}  // namespace velmora::app
