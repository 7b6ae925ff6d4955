// Gives a button its own click sound.
#pragma once

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/core/component.h"
#include "platform/ui/button.h"

namespace velmora {

// On the button's own object. Each click plays `Sound` once beside any still playing.
class hornsound : public Component {
  public:
    AudioClipPtr Sound;

    // The button on this object, and its first audio source; looked up at each use.
    Button* button() const { return GetComponent<Button>(); }
    AudioSource* source() const { return GetComponent<AudioSource>(); }

    void Start() override;
};

}  // namespace velmora
