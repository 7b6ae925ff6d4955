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

// The main menu as it stands until its menus are built: the title and the way on.
void BuildMainMenuScene(Engine& engine) {
    GameObject* canvas = engine.CreateObject("Canvas");
    canvas->layer = 5;
    canvas->AddComponent<Canvas>();
    AddText(UiObject(engine, canvas, "Title", {0.5f, 0.7f}, {0, 0}, {900, 120}), "VELMORA", 96,
            Color{0.95f, 0.78f, 0.25f, 1});
}

// The gameplay scene as it stands until the missions are built.
void BuildGameplayScene(Engine& engine) {
    GameObject* canvas = engine.CreateObject("Canvas");
    canvas->layer = 5;
    canvas->AddComponent<Canvas>();
}

}  // namespace velmora::scenes
