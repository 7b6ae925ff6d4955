// One running game: the engine with its settings store, settings file and platform services.
#pragma once

#include <memory>

#include "app/audio/player_volume_backend.h"
#include "app/window/options.h"
#include "platform/core/config.h"
#include "platform/core/engine.h"

namespace velmora::app {

class GameHost {
  public:
    explicit GameHost(const Options& options);
    ~GameHost();

    Engine& engine() { return *engine_; }
    // Loads the first scene of the build (the timed loading screen).
    void Boot();
    // Where the settings panel's sound volume goes; null headless.
    PlayerVolumeBackend* playerVolume() const { return playerVolume_.get(); }

  private:
    std::shared_ptr<PlayerVolumeBackend> playerVolume_;
    std::shared_ptr<Config> config_;
    std::unique_ptr<Engine> engine_;
};

}  // namespace velmora::app
