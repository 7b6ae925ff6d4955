// The listener registers itself with the audio system while it is enabled.
#include "audio_listener.h"

#include "audio_system.h"

namespace velmora {

void AudioListener::OnEnable() {
    if (auto* audio = GetEngine().Get<AudioSystem>()) audio->SetListener(this);
}

void AudioListener::OnDisable() {
    if (auto* audio = GetEngine().Get<AudioSystem>()) audio->ClearListener(this);
}

}  // namespace velmora
