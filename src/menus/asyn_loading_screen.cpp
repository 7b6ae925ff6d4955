// The background scene loader of the menus.
#include "menus/asyn_loading_screen.h"

#include <algorithm>

#include "platform/core/engine.h"

namespace velmora {

float AsynLoadingScreen::BarProgress(float rawProgress) {
    return std::clamp(rawProgress / 0.9f, 0.0f, 1.0f);
}

std::string AsynLoadingScreen::PercentText(float barProgress) {
    return std::to_string(static_cast<int>(barProgress * 100.0f)) + "%";
}

void AsynLoadingScreen::LoadScene(std::string LoadingSceneName) {
    Begin(std::move(LoadingSceneName), false, Bar::Filled);
}
void AsynLoadingScreen::LoadMainMenu() {
    Begin(LoadingSceneMainMenu, false, Bar::Filled);
}
void AsynLoadingScreen::GamePlay() {
    Begin(GamePlaySceneName, false, Bar::Filled);
}
void AsynLoadingScreen::GamePlayRect() {
    Begin(GamePlaySceneName, false, Bar::Stretched);
}
void AsynLoadingScreen::Reload() {
    Begin({}, true, Bar::Filled);
}

void AsynLoadingScreen::Begin(std::string sceneName, bool reload, Bar bar) {
    // The routine's first step shows the panel; it is shown here already, since a routine can only
    // run on an active object.
    gameObject().SetActive(true);
    StartCoroutine(LoadAsynchronously(std::move(sceneName), reload, bar));
}

Routine AsynLoadingScreen::LoadAsynchronously(std::string sceneName, bool reload, Bar bar) {
    gameObject().SetActive(true);
    Engine& engine = GetEngine();
    ao = reload ? engine.LoadSceneAsync(engine.activeScene().buildIndex) : engine.LoadSceneAsync(sceneName);
    if (!ao) co_return;  // not a scene of the build; the engine has logged it
    ao->allowSceneActivation = false;
    while (!ao->isDone()) {
        const float raw = ao->progress();
        const float p = BarProgress(raw);
        if (bar == Bar::Filled) {
            LoadingImage->SetFillAmount(p);
        } else {
            Transform& t = LoadingImage->transform();
            t.SetLocalScale(Vec3{raw, t.localScale().y, t.localScale().z});
        }
        LoadingPercentageText->text = PercentText(p);
        if (raw == 0.9f) ao->allowSceneActivation = true;
        co_await NextFrame{};
    }
}

}  // namespace velmora
