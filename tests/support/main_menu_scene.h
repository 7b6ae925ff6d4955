// The game's own main-menu scene with handles on what the account tests press and read, and a test
// fixture that runs it with real services against a server on 127.0.0.1.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "earnings/api_manager.h"
#include "earnings/api_ui.h"
#include "earnings/recieve_data_api.h"
#include "earnings/send_data_api.h"
#include "menus/hornsound.h"
#include "menus/implementationn_script.h"
#include "menus/main_menu_controller.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/null_audio_backend.h"
#include "platform/core/config.h"
#include "platform/core/engine.h"
#include "platform/http/http_client.h"
#include "platform/sdk/ads_local_network.h"
#include "platform/sdk/games_services_local.h"
#include "platform/sdk/local_notifications.h"
#include "services/leaderboard_manager.h"
#include "support/player_taps.h"
#include "support/temp_dir.h"

namespace velmora::test {

struct MainMenuSceneOptions {
    bool callOnStart = false;  // RecieveDataAPI signs in delay1stCall seconds after creation
    bool withStarter = false;  // an ImplementationnScript beside the request components
    bool addCoinOnAwake = false;
    bool clearPrefsOnAwake = false;
};

// Every object of the scene that the tests press or read.
struct MainMenuScene {
    MainMenuController* menu = nullptr;
    Apis::APIui* ui = nullptr;
    Apis::SendDataAPI* send = nullptr;
    Apis::RecieveDataAPI* receive = nullptr;
    LeaderboardManager* leaderboard = nullptr;
    ImplementationnScript* starter = nullptr;
    hornsound* horn = nullptr;

    GameObject* mainMenuPage = nullptr;  // `mainMenu`: the signed-in look's page
    GameObject* menuButtons = nullptr;   // `Main_Menu`: the page the shop replaces
    GameObject* guns = nullptr;
    GameObject* store = nullptr;
    GameObject* soundPanel = nullptr;
    GameObject* exitInfoPanel = nullptr;
    GameObject* exitPanel = nullptr;
    GameObject* exiting = nullptr;  // exit dialog child 2
    GameObject* cashPanel = nullptr;
    GameObject* alreadyPanel = nullptr;

    Button* registerButton = nullptr;
    Button* cashOutButton = nullptr;
    Button* logOutButton = nullptr;
    Button* signInButton = nullptr;
    Button* alreadyButton = nullptr;
    Button* verifyButton = nullptr;
    Button* closeAlreadyButton = nullptr;
    Button* exitYes = nullptr;
    Button* exitNo = nullptr;
    Button* freeCoinButton = nullptr;
    Button* hornButton = nullptr;

    InputField* emailInput = nullptr;
    InputField* alreadyEmailInput = nullptr;
    InputField* codeInput = nullptr;
    InputField* alreadyCodeInput = nullptr;
    Button* confirmButton = nullptr;
    Button* alreadyConfirmButton = nullptr;
    Text* infoText = nullptr;
    Text* emailVerifyText = nullptr;
    Text* timeText = nullptr;
    Text* cashText = nullptr;
    Text* coinsText = nullptr;
    Text* storeCoinsText = nullptr;
    Text* exitEarningsText = nullptr;
};

// Builds the game's main-menu scene with the tests' settings; its components wake together once
// they are set. Without `withStarter` the sign-in starter is switched off and never starts.
MainMenuScene BuildMainMenuScene(Engine& engine, const MainMenuSceneOptions& options = {});

class MainMenuFixture : public ::testing::Test {
  protected:
    static constexpr float kFrame = 1.0f / 60;

    MainMenuFixture();
    ~MainMenuFixture() override;

    // The engine with its settings file, HTTP client, notifications, sound, adverts and games
    // services; the earnings server at `serverAddress`. `settings` go into the Config service
    // ("http_timeout_ms", "developer_page_url", ...).
    // A second call ends the first engine: a new process run, on the same device (the settings
    // file kept) when `sameDevice`, else on a fresh one.
    void StartEngine(const std::string& serverAddress,
                     const std::map<std::string, std::string>& settings = {}, bool sameDevice = false);
    // Ends the engine, its services and the process-wide objects; systems before their engine.
    void StopEngine();
    // Builds the scene and runs its first frame (Start).
    MainMenuScene& Open(const MainMenuSceneOptions& options = {});

    void Frames(int count);
    // Steps frames until `done` holds, for at most `limit` of real time; false when it never did.
    bool RunUntil(const std::function<bool()>& done,
                  std::chrono::milliseconds limit = std::chrono::seconds(5));
    // Steps frames until no transfer has been under way for a few frames in a row, so that every
    // routine waiting for one has handled its reply (also a request that a reply started).
    bool Settle(std::chrono::milliseconds limit = std::chrono::seconds(5));

    // A player's tap on `button` in the picture of now, through the front end's hit-test: empty
    // when it pressed it, else why not ("covered by ...", "not interactable", ...).
    std::string Tap(Button* button) { return taps.PressNow(*engine, button->gameObject().name); }

    Apis::ApiManager& ledger() { return Apis::ApiManager::Instance(); }
    SettingsStore& settings() { return engine->settings(); }
    // The notifications asked for, in order.
    const std::vector<NotificationParams>& Notices() const { return notifications->Scheduled(); }

    std::unique_ptr<TempDir> dataDir;  // the settings file of the current engine
    std::shared_ptr<Config> config;
    std::unique_ptr<Engine> engine;
    // Systems must not outlive the engine: declared after it, they end first.
    std::shared_ptr<HttpClient> http;
    std::shared_ptr<LocalNotificationCenter> notifications;
    std::shared_ptr<NullAudioBackend> sound;
    std::shared_ptr<AudioSystem> audio;
    std::shared_ptr<LocalAdNetwork> ads;
    std::shared_ptr<LocalGamesServices> games;
    MainMenuScene scene;
    PlayerTaps taps;  // ended with the engine, before it
};

}  // namespace velmora::test
