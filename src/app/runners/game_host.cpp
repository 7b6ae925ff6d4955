// Setting up one running game.
#include "app/runners/game_host.h"

#include <algorithm>
#include <chrono>

#include "app/audio/sound_setup.h"
#include "platform/audio/audio_system.h"
#include "platform/core/config_keys.h"
#include "platform/core/log.h"
#include "platform/core/storage_sync.h"
#include "platform/core/threads.h"
#include "platform/http/http_client.h"
#include "platform/navigation/navigation_system.h"
#include "platform/physics/physics_world.h"
#include "platform/sdk/ads_local_network.h"
#include "platform/sdk/games_services_local.h"
#include "platform/sdk/local_notifications.h"
#include "platform/storage/settings_file.h"
#include "scenes/scenes.h"
#include "services/gpgs_ids.h"

namespace velmora::app {

GameHost::GameHost(const Options& options) : config_(std::make_shared<Config>()) {
    const std::filesystem::path configFile =
        options.configFile.empty() ? DefaultConfigFile() : std::filesystem::path(options.configFile);
    config_->LoadFile(configFile);
    if (options.earningsUrl) config_->Set(config::kEarningsUrl, *options.earningsUrl);
    if (options.hunters) config_->Set(config::kBenchHunters, std::to_string(*options.hunters));

    const std::filesystem::path dataDir =
        options.dataDir.empty() ? DefaultDataDir() : std::filesystem::path(options.dataDir);
    EngineOptions engineOptions;
    // Where there are no threads (the browser) each commit is made before the write returns, and
    // the platform writes it through to its persistent storage at once.
    SettingsFileOptions storeOptions;
    storeOptions.commitInBackground = ThreadsAvailable();
    storeOptions.afterDurable = StorageCommitted;
    engineOptions.settings = OpenSettingsFile(dataDir / "settings.db", std::move(storeOptions));
    engineOptions.seed = options.seed;
    engineOptions.extraLoadTime = std::chrono::milliseconds(
        static_cast<int64_t>(std::clamp(config_->GetNumber(config::kSceneLoadDelayMs, 0), 0.0, 60'000.0)));
    engine_ = std::make_unique<Engine>(std::move(engineOptions));

    Engine& e = *engine_;
    if (options.offline) e.application.internetReachability = NetworkReachability::NotReachable;
    e.application.localDate = options.today;
    e.Provide<Config>(config_);
    HttpClient::Install(e);

    // The engine holds its services and ends them after its objects.
    PhysicsWorld::Install(e);
    NavigationSystem::Install(e);
    std::shared_ptr<AudioBackend> sound = MakeSoundBackend(*config_, options.headless);
    if (!options.headless) sound = playerVolume_ = std::make_shared<PlayerVolumeBackend>(sound);
    AudioSystem::Install(e, sound);
    LocalNotificationCenter::Install(e);
    LocalAdNetwork::Install(e);
    auto games = LocalGamesServices::Install(e);
    games->DefineAchievement(GPGSIds::achievement_high_cash_achiever(), "High Cash Achiever");
    games->DefineAchievement(GPGSIds::achievement_highscoreposted(), "Highscore Posted");

    scenes::RegisterScenes(e);
}

// Members go in reverse order, so the engine ends before the config and the volume wrapper.
GameHost::~GameHost() = default;

void GameHost::Boot() {
    // Index 0 relies on the constructor having registered the scenes.
    engine_->LoadScene(0);
}

}  // namespace velmora::app
