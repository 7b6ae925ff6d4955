// The background scene loader of the menus: a progress bar (or a stretching image) and a percentage.
#pragma once

#include <memory>
#include <string>

#include "platform/core/component.h"
#include "platform/core/scene.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace velmora {

// Sits on the loading-screen panel. Each operation shows the panel and loads a scene in the
// background, holding the switch back until loading has finished.
class AsynLoadingScreen : public Component {
  public:
    Ref<Image> LoadingImage;
    Ref<Text> LoadingPercentageText;
    std::string LoadingSceneMainMenu;
    std::string GamePlaySceneName;
    std::shared_ptr<AsyncOperation> ao;

    void LoadScene(std::string LoadingSceneName);
    void LoadMainMenu();
    void GamePlay();
    void GamePlayRect();
    // Reloads the active scene by its build index.
    void Reload();

    // The bar's share, 0..1, for a raw load progress (which stops at 0.9 until activation).
    static float BarProgress(float rawProgress);
    // "0%" .. "100%": the integer part of the bar's share times 100.
    static std::string PercentText(float barProgress);

  private:
    enum class Bar { Filled, Stretched };
    void Begin(std::string sceneName, bool reload, Bar bar);
    Routine LoadAsynchronously(std::string sceneName, bool reload, Bar bar);
};

}  // namespace velmora
