// Choosing and setting up the game's sound backend.
#include "app/audio/sound_setup.h"

#include "app/audio/sdl_mixer_backend.h"
#include "platform/audio/null_audio_backend.h"
#include "platform/core/config_keys.h"

namespace velmora::app {

std::shared_ptr<AudioBackend> MakeSoundBackend(const Config& config, bool headless) {
    if (headless && config.GetNumber(config::kHeadlessSound, 0) == 0)
        return std::make_shared<NullAudioBackend>(false);
    SdlMixerOptions options;
    options.soundDir = config.GetString(config::kSoundDir, "");
    if (options.soundDir.empty()) options.soundDir = DefaultSoundDir();
    if (headless) options.driver = "dummy";
    return std::make_shared<SdlMixerBackend>(std::move(options));
}

}  // namespace velmora::app
