// Registration of the game's scenes.
#include "scenes/scenes.h"

#include "platform/ui/canvas.h"
#include "scenes/gameplay_scene.h"
#include "scenes/scene_builder.h"

namespace velmora::scenes {

void RegisterScenes(Engine& engine) {
    engine.RegisterScene({kLoadingScene, nullptr, [](Engine& e, std::any&) { BuildLoadingScene(e); }});
    engine.RegisterScene({kMainMenuScene, nullptr, [](Engine& e, std::any&) { BuildMainMenuScene(e); }});
    // The loader's thread must not touch the engine: the folder is read here, on the main thread.
    engine.RegisterScene({kGameplayScene,
                          [cacheDir = CacheDir(engine)](LoadProgress& progress) {
                              return PrepareGameplayScene(progress, cacheDir);
                          },
                          BuildGameplayScene});
}

}  // namespace velmora::scenes
