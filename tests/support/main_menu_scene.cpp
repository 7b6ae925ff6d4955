// The game's own main-menu scene for the account tests, and the fixture's engine and frame loop.
#include "support/main_menu_scene.h"
#include "platform/storage/settings_file.h"

#include <functional>
#include <thread>
#include <type_traits>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/routine_scheduler.h"
#include "platform/ui/input_field.h"
#include "scenes/scenes.h"
#include "services/ad_mob.h"

namespace velmora::test {

namespace {

// The object at `path` ("Canvas/CashPanel/Register"), shown or hidden.
GameObject* At(Engine& engine, const std::string& path) {
    // Engine::Find looks up only the first name; each later name is matched against the direct
    // children of the object found so far. "Canvas/CashPanel/Register" has its first slash at 6,
    // so "Canvas" goes to Find, then "CashPanel" and "Register" are searched as children. Without
    // a slash, substr takes the whole path and the loop is skipped.
    size_t from = 0, slash = path.find('/');
    GameObject* o = engine.Find(path.substr(0, slash));
    while (o && slash != std::string::npos) {
        from = slash + 1;
        slash = path.find('/', from);
        const std::string name =
            path.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
        GameObject* next = nullptr;
        // The search does not stop at a match, so among siblings of one name the last wins. No
        // match leaves `next` null, which ends the walk.
        for (Transform* child : o->transform.children())
            if (child->gameObject().name == name) next = &child->gameObject();
        o = next;
    }
    // EXPECT lets the function go on: the test is marked failed, the path is named, and the caller
    // gets null.
    EXPECT_NE(o, nullptr) << path << " is not in the main-menu scene";
    return o;
}

template <class T>
T* Find(Engine& engine, const std::string& path) {
    GameObject* o = At(engine, path);
    // A GameObject is the result itself rather than a component on it; `if constexpr` keeps
    // GetComponent<GameObject> from being instantiated.
    if constexpr (std::is_same_v<T, GameObject>) {
        return o;
    } else {
        return o ? o->GetComponent<T>() : nullptr;
    }
}

}  // namespace

// The handles are plain pointers to objects the engine holds, so they are good only as long as
// that engine and its scene.
MainMenuScene BuildMainMenuScene(Engine& engine, const MainMenuSceneOptions& options) {
    MainMenuScene s;
    engine.BeginBuild();
    // The `scenes::` qualifier matters: the bare name would find this function, whose options have
    // a default, and it would call itself without end.
    scenes::BuildMainMenuScene(engine);
    s.menu = engine.FindObjectOfType<MainMenuController>(true);
    s.ui = engine.FindObjectOfType<Apis::APIui>(true);
    s.send = engine.FindObjectOfType<Apis::SendDataAPI>(true);
    s.receive = engine.FindObjectOfType<Apis::RecieveDataAPI>(true);
    s.leaderboard = engine.FindObjectOfType<LeaderboardManager>(true);
    s.starter = engine.FindObjectOfType<ImplementationnScript>(true);
    s.horn = engine.FindObjectOfType<hornsound>(true);

    s.menuButtons = Find<GameObject>(engine, "Canvas/Main_Menu");
    s.mainMenuPage = Find<GameObject>(engine, "Canvas/Main_Menu/mainMenu");
    s.store = Find<GameObject>(engine, "Canvas/Store");
    s.guns = Find<GameObject>(engine, "Canvas/Store/Guns");
    s.soundPanel = Find<GameObject>(engine, "Canvas/Sound_Penal");
    s.exitInfoPanel = Find<GameObject>(engine, "Canvas/Main_Menu/ExitInfoPanel");
    s.exitPanel = Find<GameObject>(engine, "Canvas/ExitPanel");
    s.exiting = Find<GameObject>(engine, "Canvas/ExitPanel/Uploading");
    s.cashPanel = Find<GameObject>(engine, "Canvas/CashPanel");
    s.alreadyPanel = Find<GameObject>(engine, "Canvas/AlreadyPanel");

    s.registerButton = Find<Button>(engine, "Canvas/CashPanel/Register");
    s.cashOutButton = Find<Button>(engine, "Canvas/CashPanel/CashOut");
    s.logOutButton = Find<Button>(engine, "Canvas/CashPanel/LogOut");
    s.signInButton = Find<Button>(engine, "Canvas/CashPanel/Refresh");
    s.alreadyButton = Find<Button>(engine, "Canvas/CashPanel/AlreadyRegistered");
    s.verifyButton = Find<Button>(engine, "Canvas/AlreadyPanel/Verify");
    s.closeAlreadyButton = Find<Button>(engine, "Canvas/AlreadyPanel/CloseAlready");
    s.exitYes = Find<Button>(engine, "Canvas/ExitPanel/ExitYes");
    s.exitNo = Find<Button>(engine, "Canvas/ExitPanel/ExitNo");
    s.freeCoinButton = Find<Button>(engine, "Canvas/Main_Menu/FreeCoins");
    s.hornButton = Find<Button>(engine, "Canvas/Main_Menu/Horn");

    s.emailInput = Find<InputField>(engine, "Canvas/CashPanel/EmailInput");
    s.alreadyEmailInput = Find<InputField>(engine, "Canvas/AlreadyPanel/AlreadyEmailInput");
    s.codeInput = Find<InputField>(engine, "Canvas/CashPanel/CodeInput");
    s.confirmButton = Find<Button>(engine, "Canvas/CashPanel/Confirm");
    s.alreadyCodeInput = Find<InputField>(engine, "Canvas/AlreadyPanel/AlreadyCodeInput");
    s.alreadyConfirmButton = Find<Button>(engine, "Canvas/AlreadyPanel/AlreadyConfirm");
    s.infoText = Find<Text>(engine, "Canvas/CashPanel/Info");
    s.emailVerifyText = Find<Text>(engine, "Canvas/AlreadyPanel/VerifyInfo");
    s.timeText = Find<Text>(engine, "Canvas/CashPanel/TimePlayed");
    s.cashText = Find<Text>(engine, "Canvas/CashPanel/Cash");
    s.coinsText = Find<Text>(engine, "Canvas/Main_Menu/CoinBar/Coins");
    s.storeCoinsText = Find<Text>(engine, "Canvas/LevelSelection/StoreCoinBar/StoreCoins");
    s.exitEarningsText = Find<Text>(engine, "Canvas/ExitPanel/ExitEarnings");

    // The scene's settings that the tests vary.
    s.receive->callOnStart = options.callOnStart;
    s.menu->AddCoinOnAwake = options.addCoinOnAwake;
    s.menu->ClearPrefsOnAwak = options.clearPrefsOnAwake;
    // Must come before EndBuild, when the components wake. The object stays in the scene, but its
    // handle is cleared so that a test sees no starter.
    if (!options.withStarter) {
        s.starter->SetEnabled(false);  // never starts: no sign-in on its own
        s.starter = nullptr;
    }
    engine.EndBuild();
    return s;
}

// The ledger, adverts and leaderboard keep process-wide state that outlives a test, so each test
// begins by resetting it. No engine exists yet: a test calls StartEngine and then Open.
MainMenuFixture::MainMenuFixture() {
    Debug::SetConsoleEnabled(false);
    Apis::ApiManager::ResetForTests();
    AdMob::ResetForTests();
    LeaderboardManager::ResetForTests();
}

// The console comes back on only after the engine has ended, so log output from the shutdown stays
// silent too.
MainMenuFixture::~MainMenuFixture() {
    StopEngine();
    Debug::SetConsoleEnabled(true);
}

// The order counts: the taps' screen refers to the engine and the scene handles point into it, so
// both go first, then the services, then the engine. The static resets come last, to clear
// whatever the shutdown itself left behind. Calling this with nothing started is fine, as
// StartEngine and the destructor both do. `dataDir` is left alone, so that a later run can reopen
// its settings.
void MainMenuFixture::StopEngine() {
    taps.Reset();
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

void MainMenuFixture::StartEngine(const std::string& serverAddress,
                                  const std::map<std::string, std::string>& extra, bool sameDevice) {
    StopEngine();
    if (!sameDevice || !dataDir) dataDir = std::make_unique<TempDir>();
    config = std::make_shared<Config>();
    config->Set("earnings_url", serverAddress);
    config->Set("games_sign_in_delay_s", "0");
    for (const auto& [key, value] : extra) config->Set(key, value);

    EngineOptions options;
    options.settings = OpenSettingsFile(*dataDir / "settings.db");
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
    // Needs a started engine. The returned reference is to the fixture's own member, so another
    // Open or StopEngine changes what it shows.
    scene = BuildMainMenuScene(*engine, options);
    engine->Frame(kFrame);
    return scene;
}

void MainMenuFixture::Frames(int count) {
    // Game time advances by a fixed 1/60 s per frame however long the frame really takes: 60
    // frames are one second of game time.
    for (int i = 0; i < count; ++i) engine->Frame(kFrame);
}

// `done` is tested before the deadline, so a condition that already holds returns true without a
// frame, and one met by the last frame still counts. The short sleep gives server and transfer
// threads real time to work. Game time runs ahead of the clock: 5 s of 0.5 ms sleeps allow at most
// 10,000 frames, about 167 s of game time, so timers in the game can expire long before `limit`.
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
        // The handles are null until Open has built a scene; then only transfers count.
        if (scene.send) waiting += routines.CountOwnedBy(scene.send);
        if (scene.receive) waiting += routines.CountOwnedBy(scene.receive);
        return http->ActiveCount() > 0 || waiting > 0;
    };
    int quietFrames = 0;
    return RunUntil(
        [&] {
            // RunUntil asks once before its first frame, so an idle game counts 1, steps one
            // frame, counts 2 and is settled. A busy check in between sets the count back to 0.
            quietFrames = busy() ? 0 : quietFrames + 1;
            return quietFrames >= 2;
        },
        limit);
}

}  // namespace velmora::test
