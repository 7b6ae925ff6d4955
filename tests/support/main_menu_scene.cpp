// Building the main-menu scene for the account tests, and the fixture's engine and frame loop.
#include "support/main_menu_scene.h"

#include <thread>

#include "platform/core/log.h"
#include "platform/core/routine_scheduler.h"
#include "platform/ui/input_field.h"
#include "services/ad_mob.h"

namespace velmora::test {

namespace {

template <class T>
T* Widget(Engine& engine, GameObject* parent, std::string name) {
    return engine.CreateObject(std::move(name), parent)->AddComponent<T>();
}

}  // namespace

MainMenuScene BuildMainMenuScene(Engine& engine, const MainMenuSceneOptions& options) {
    MainMenuScene s;
    engine.BeginBuild();

    GameObject* canvas = engine.CreateObject("Canvas");
    GameObject* menuObject = engine.CreateObject("MainMenuController");
    s.menu = menuObject->AddComponent<MainMenuController>();
    auto* click = menuObject->AddComponent<AudioSource>();
    click->clip = std::make_shared<AudioClip>(AudioClip{"click", 0.2f, {}});
    click->playOnAwake = false;

    s.mainMenuPage = engine.CreateObject("MainMenuPage", canvas);
    s.menuButtons = engine.CreateObject("Main_Menu", s.mainMenuPage);
    s.coinsText = Widget<Text>(engine, s.menuButtons, "Coins");
    // The bar above both looks.
    GameObject* topBar = engine.CreateObject("TopBar", canvas);
    s.freeCoinButton = Widget<Button>(engine, topBar, "FreeCoins");
    s.hornButton = Widget<Button>(engine, topBar, "Horn");
    s.horn = s.hornButton->gameObject().AddComponent<hornsound>();
    s.horn->Sound = std::make_shared<AudioClip>(AudioClip{"horn", 1.5f, {}});

    s.guns = engine.CreateObject("Guns", canvas);
    s.store = engine.CreateObject("Store", canvas);
    s.storeCoinsText = Widget<Text>(engine, s.store, "StoreCoins");
    s.guns->SetActive(false);
    s.store->SetActive(false);
    s.soundPanel = engine.CreateObject("SoundPanel", canvas);
    s.soundPanel->SetActive(false);
    s.exitInfoPanel = engine.CreateObject("ExitInfoPanel", canvas);
    s.exitInfoPanel->SetActive(false);

    s.exitPanel = engine.CreateObject("ExitPanel", canvas);
    s.exitYes = Widget<Button>(engine, s.exitPanel, "Yes");
    s.exitNo = Widget<Button>(engine, s.exitPanel, "No");
    s.exiting = engine.CreateObject("Exiting", s.exitPanel);
    s.exiting->SetActive(false);
    s.exitEarningsText = Widget<Text>(engine, s.exitPanel, "Earnings");
    s.exitPanel->SetActive(false);

    // The earnings panel with its widgets.
    s.cashPanel = engine.CreateObject("CashPanel", canvas);
    s.ui = s.cashPanel->AddComponent<Apis::APIui>();
    s.emailInput = Widget<InputField>(engine, s.cashPanel, "EmailInput");
    s.timeText = Widget<Text>(engine, s.cashPanel, "TimePlayed");
    s.cashText = Widget<Text>(engine, s.cashPanel, "Cash");
    s.infoText = Widget<Text>(engine, s.cashPanel, "Info");
    s.registerButton = Widget<Button>(engine, s.cashPanel, "Register");
    s.cashOutButton = Widget<Button>(engine, s.cashPanel, "CashOut");
    s.logOutButton = Widget<Button>(engine, s.cashPanel, "LogOut");
    s.signInButton = Widget<Button>(engine, s.cashPanel, "SignIn");
    s.alreadyButton = Widget<Button>(engine, s.cashPanel, "AlreadyRegistered");

    s.alreadyPanel = engine.CreateObject("AlreadyPanel", canvas);
    s.alreadyEmailInput = Widget<InputField>(engine, s.alreadyPanel, "AlreadyEmailInput");
    s.emailVerifyText = Widget<Text>(engine, s.alreadyPanel, "VerifyInfo");
    s.verifyButton = Widget<Button>(engine, s.alreadyPanel, "Verify");
    s.closeAlreadyButton = Widget<Button>(engine, s.alreadyPanel, "Close");
    s.alreadyPanel->SetActive(false);

    s.ui->AlreadyEmailInput = s.alreadyEmailInput;
    s.ui->EmailInput = s.emailInput;
    s.ui->timePalyedText = s.timeText;
    s.ui->cashPalyedText = s.cashText;
    s.ui->infoText = s.infoText;
    s.ui->emailVerifyinfoText = s.emailVerifyText;
    s.ui->CashOutButton = s.cashOutButton;
    s.ui->RegisterButton = s.registerButton;
    s.ui->logOutButton = s.logOutButton;

    // The request components; their references to the panel, the menu and the leaderboard are
    // left for them to find, as in the game's scene.
    GameObject* earnings = engine.CreateObject("Earnings");
    s.send = earnings->AddComponent<Apis::SendDataAPI>();
    s.receive = earnings->AddComponent<Apis::RecieveDataAPI>();
    s.receive->callOnStart = options.callOnStart;
    if (options.withLeaderboard) s.leaderboard = engine.CreateObject("Leaderboard")->AddComponent<LeaderboardManager>();
    if (options.withStarter) {
        s.starter = engine.CreateObject("SignInStarter")->AddComponent<ImplementationnScript>();
        s.starter->reciveDataScrpit = s.receive;
    }

    MainMenuController& m = *s.menu;
    m.Ui = s.ui;
    m.exitInfoPanel = s.exitInfoPanel;
    m.guns = s.guns;
    m.store = s.store;
    m.Sound_Penal = s.soundPanel;
    m.Main_Menu = s.menuButtons;
    m.ExitPanel = s.exitPanel;
    m.mainMenu = s.mainMenuPage;
    m.CashPanel = s.cashPanel;
    m.AlreadyPanel = s.alreadyPanel;
    m.loginButton = &s.registerButton->gameObject();
    m.LogoutButton = &s.logOutButton->gameObject();
    m.alreadyButton = &s.alreadyButton->gameObject();
    m.cashOutButton = &s.cashOutButton->gameObject();
    m.coinsText = s.coinsText;
    m.StoreCointText = s.storeCoinsText;
    m.AddCoinOnAwake = options.addCoinOnAwake;
    m.ClearPrefsOnAwak = options.clearPrefsOnAwake;

    Apis::SendDataAPI* send = s.send;
    Apis::RecieveDataAPI* receive = s.receive;
    MainMenuController* menu = s.menu;
    Button* yes = s.exitYes;
    Button* freeCoins = s.freeCoinButton;
    s.registerButton->onClick.AddListener([send] { send->Click_SignUp(); });
    s.cashOutButton->onClick.AddListener([send] { send->Click_CashOut(); });
    s.logOutButton->onClick.AddListener([receive] { receive->Click_SingnOut(); });
    s.signInButton->onClick.AddListener([receive] { receive->Click_SingnIn(); });
    s.alreadyButton->onClick.AddListener([menu] { menu->ShowAlreadyPanel(); });
    s.verifyButton->onClick.AddListener([receive] { receive->Click_emailVerify(); });
    s.closeAlreadyButton->onClick.AddListener([menu] { menu->HideAlreadyPanel(); });
    s.exitYes->onClick.AddListener([menu, yes] { menu->ExitYes(yes); });
    s.exitNo->onClick.AddListener([menu] { menu->ExitNo(); });
    s.freeCoinButton->onClick.AddListener([menu, freeCoins] { menu->FreeCoin(freeCoins); });

    engine.EndBuild();
    return s;
}

MainMenuFixture::MainMenuFixture() {
    Debug::SetConsoleEnabled(false);
    Apis::ApiManager::ResetForTests();
    AdMob::ResetForTests();
    LeaderboardManager::ResetForTests();
}

MainMenuFixture::~MainMenuFixture() {
    StopEngine();
    Debug::SetConsoleEnabled(true);
}

void MainMenuFixture::StopEngine() {
    scene = {};
    games.reset();
    ads.reset();
    audio.reset();
    sound.reset();
    notifications.reset();
    http.reset();
    engine.reset();
    Apis::ApiManager::ResetForTests();
    AdMob::ResetForTests();
    LeaderboardManager::ResetForTests();
}

void MainMenuFixture::StartEngine(const std::string& serverAddress, const std::map<std::string, std::string>& extra,
                                  bool sameDevice) {
    StopEngine();
    if (!sameDevice || !dataDir) dataDir = std::make_unique<TempDir>();
    config = std::make_shared<Config>();
    config->Set("earnings_url", serverAddress);
    config->Set("games_sign_in_delay_s", "0");
    for (const auto& [key, value] : extra) config->Set(key, value);

    EngineOptions options;
    options.settings = SettingsStore::Open(*dataDir / "settings.db");
    engine = std::make_unique<Engine>(std::move(options));
    engine->Provide<Config>(config);
    http = HttpClient::Install(*engine);
    notifications = LocalNotificationCenter::Install(*engine);
    sound = std::make_shared<NullAudioBackend>();
    audio = AudioSystem::Install(*engine, sound);
    ads = LocalAdNetwork::Install(*engine);
    games = LocalGamesServices::Install(*engine);
    // The ledger takes the server's address from the settings when it is first used.
    Apis::ApiManager::ResetForTests();
}

MainMenuScene& MainMenuFixture::Open(const MainMenuSceneOptions& options) {
    scene = BuildMainMenuScene(*engine, options);
    engine->Frame(kFrame);
    return scene;
}

void MainMenuFixture::Frames(int count) {
    for (int i = 0; i < count; ++i) engine->Frame(kFrame);
}

bool MainMenuFixture::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        engine->Frame(kFrame);
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return true;
}

bool MainMenuFixture::Settle(std::chrono::milliseconds limit) {
    // Quiet means no transfer under way and no routine of the request components left: a routine
    // started outside a frame sends its request in the next one, a reply may start another
    // request, and a loopback transfer can end within the frame that started it.
    const auto busy = [this] {
        const RoutineScheduler& routines = engine->routines();
        int waiting = 0;
        if (scene.send) waiting += routines.CountOwnedBy(scene.send);
        if (scene.receive) waiting += routines.CountOwnedBy(scene.receive);
        return http->ActiveCount() > 0 || waiting > 0;
    };
    int quietFrames = 0;
    return RunUntil(
        [&] {
            quietFrames = busy() ? 0 : quietFrames + 1;
            return quietFrames >= 2;
        },
        limit);
}

}  // namespace velmora::test
