// Registration of the game's scenes.
#include "scenes/scenes.h"

#include "platform/ui/canvas.h"
#include "scenes/scene_builder.h"

namespace velmora::scenes {

void RegisterScenes(Engine& engine) {
    engine.RegisterScene({kLoadingScene, nullptr, [](Engine& e, std::any&) { BuildLoadingScene(e); }});
    engine.RegisterScene({kMainMenuScene, nullptr, [](Engine& e, std::any&) { BuildMainMenuScene(e); }});
    engine.RegisterScene({kGameplayScene, nullptr, [](Engine& e, std::any&) { BuildGameplayScene(e); }});
}

// The gameplay scene as it stands until the missions are built.
void BuildGameplayScene(Engine& engine) {
    GameObject* canvas = engine.CreateObject("Canvas");
    canvas->layer = 5;
    canvas->AddComponent<Canvas>();
}

}  // namespace velmora::scenes
