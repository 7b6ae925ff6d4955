// Registration of the game's scenes.
#include "scenes/scenes.h"

#include "platform/ui/canvas.h"
#include "scenes/gameplay_scene.h"
#include "scenes/scene_builder.h"

namespace velmora::scenes {

void RegisterScenes(Engine& engine) {
    engine.RegisterScene({kLoadingScene, nullptr, [](Engine& e, std::any&) { BuildLoadingScene(e); }});
    engine.RegisterScene({kMainMenuScene, nullptr, [](Engine& e, std::any&) { BuildMainMenuScene(e); }});
    engine.RegisterScene({kGameplayScene, PrepareGameplayScene, BuildGameplayScene});
}


}  // namespace velmora::scenes
