// A button's own click sound.
#include "menus/hornsound.h"

#include "platform/core/game_object.h"

namespace velmora {

void hornsound::Start() {
    AudioSource* added = gameObject().AddComponent<AudioSource>();
    added->clip = Sound;
    added->playOnAwake = false;

    // The listener outlives nothing it uses: it finds the component and the source afresh.
    Ref<hornsound> self(this);
    Ref<Button>(button())->onClick.AddListener([self] {
        if (!self) return;
        if (AudioSource* played = self->source()) played->PlayOneShot(self->Sound);
    });
}

}  // namespace velmora
