// The timed loading screen.
#include "menus/loading_screen.h"

#include <cmath>

#include "platform/core/engine.h"

namespace velmora {

void LoadingScreen::Awake() {
    GetEngine().time.timeScale = 1;
}

void LoadingScreen::Update() {
    if (isLoaded) return;
    // Reaching the running time counts as done, so a screen of 0.1 s or less switches in its first
    // frame (the count starts at 0.1).
    if (time >= maxtime) {
        GetEngine().LoadScene(LoadingSceneName);
        isLoaded = true;
        return;
    }
    time += Clock().deltaTime;
    SliderImg->SetFillAmount(time / maxtime);
    LoadingText->text = std::to_string(std::lround(SliderImg->fillAmount() * 100.0f)) + " %";
}

}  // namespace velmora
