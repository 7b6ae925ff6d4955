// The timed loading screen: fills a bar for a fixed time, then opens the main menu.
#pragma once

#include <string>

#include "platform/core/component.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace velmora {

class LoadingScreen : public Component {
  public:
    Ref<Text> LoadingText;
    Ref<Image> SliderImg;
    std::string LoadingSceneName = "mainMenu";
    float time = 0.1f;  // seconds counted so far; starts at 0.1, not 0
    float maxtime = 0;  // seconds the screen runs
    bool isLoaded = false;

    void Awake() override;
    void Update() override;
};

}  // namespace velmora
