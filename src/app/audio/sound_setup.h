// Which sound backend a running game gets: the mixer with the window, silence headless.
#pragma once

#include <memory>

#include "platform/audio/audio_backend.h"
#include "platform/core/config.h"

namespace velmora::app {

// With a window: SDL_mixer on the clips of the settings file's "sound_dir" (default: the folder
// the build writes them into). Headless: the recording, silent backend, so that runs and tests
// start no audio thread and open no device; "headless_sound = 1" plays through SDL_mixer on the
// dummy driver instead (SDL_AUDIODRIVER still decides), which loads and mixes every clip.
std::shared_ptr<AudioBackend> MakeSoundBackend(const Config& config, bool headless);

}  // namespace velmora::app
