// The main menu's operations, its start-up step and its per-frame refresh.
#include "menus/main_menu_controller.h"

#include "earnings/api_manager.h"
#include "earnings/cloud_save.h"
#include "earnings/recieve_data_api.h"
#include "earnings/send_data_api.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/core/config.h"
#include "platform/core/config_keys.h"
#include "platform/core/data_fault.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/save_keys.h"
#include "services/ad_mob.h"
#include "services/leaderboard_manager.h"

namespace velmora {

namespace {}  // namespace

void MainMenuController::Awake() {
    if (ClearPrefsOnAwak) Settings().DeleteAll();  // every write of the store is durable at once
    if (AddCoinOnAwake && Settings().GetInt(save::kCoin) <= 0) {
        SettingsBatch start(Settings());
        Apis::RecordCoinEvent(Settings(),
                              {.kind = "start", .coins = coinstoStart - Settings().GetInt(save::kCoin)});
        Settings().SetInt(save::kCoin, coinstoStart);
    }
    ConnectAccount();
}

void MainMenuController::Start() {
    ConnectAccount();
    StartUpStep();
}

void MainMenuController::ConnectAccount() {
    if (!_sendDataApi) _sendDataApi = GetEngine().FindObjectOfType<Apis::SendDataAPI>();
    if (!_recieveApi) _recieveApi = GetEngine().FindObjectOfType<Apis::RecieveDataAPI>();
    const Ref<MainMenuController> self = this;  // a hook outliving the menu reads as a missing reference
    const Apis::AccountMenu hooks{[self] { self->StartUpStep(); }, [self] { self->ShowEarnedPanel(); },
                                  [self] { self->HideAlreadyPanel(); },
                                  [self] { self->ShowEarnedPanel_UserNotLogedin(); }};
    if (Apis::SendDataAPI* send = _sendDataApi.Get()) send->MMC = hooks;
    if (Apis::RecieveDataAPI* receive = _recieveApi.Get()) receive->MMC = hooks;
}

void MainMenuController::StartUpStep() {
    // A mission may have left the game muted or stopped.
    SetGlobalVolume(1);
    GetEngine().time.timeScale = 1;
    ShowCoins();
    if (Apis::ApiManager::Instance().isApiPanelCalled())
        UserLogedIn_MainMenuCall();
    else
        ShowEarnedPanel_UserNotLogedin();
    if (!_recieveApi) _recieveApi = GetEngine().FindObjectOfType<Apis::RecieveDataAPI>();
    _recieveApi->CallCheckNotification();
    if (AdMob::BannerReady) Ref<AdMob>(AdMob::Instance())->HideBanner();
}

void MainMenuController::Update() {
    // The counter is not reset on release: the second frame with the key down opens the dialog,
    // in one long press or in two.
    if (Controls().GetKey(KeyCode::Escape)) {
        ++counter;
        if (counter >= 2) {
            counter = 0;
            Exit();
        }
    }
    ShowCoins();
    StoreCointText->text = coinsText->text;
}

void MainMenuController::ShowCoins() {
    coinsText->text = std::to_string(Settings().GetInt(save::kCoin));
}

void MainMenuController::SetGlobalVolume(float volume) {
    if (auto* audio = GetEngine().Get<AudioSystem>()) audio->SetGlobalVolume(volume);
}

Ref<GameObject> MainMenuController::ExitPanelChild(std::string_view name) const {
    return ChildObject(*ExitPanel, name);
}

// Buttons of the menu page.

void MainMenuController::buttonClick() {
    // A menu without its click sound still does what the button asks.
    if (auto* source = GetComponent<AudioSource>())
        source->Play();
    else
        Debug::Log("MainMenuController: no audio source on " + gameObject().name + " for the click sound");
}

void MainMenuController::Play() {
    guns->SetActive(true);
    store->SetActive(true);
    Main_Menu->SetActive(false);
}

void MainMenuController::sOUNDpENAL() {
    Sound_Penal->SetActive(true);
}

void MainMenuController::SoundYes() {
    Sound_Penal->SetActive(false);
    SetGlobalVolume(0);
}

void MainMenuController::SoundNo() {
    Sound_Penal->SetActive(false);
    SetGlobalVolume(1);
}

void MainMenuController::Rate() {
    App().OpenURL("market://details?id=" + App().identifier);
}

void MainMenuController::More() {
    const Config* config = GetEngine().Get<Config>();
    App().OpenURL(config ? config->GetString(config::kDeveloperPageUrl, kDefaultDeveloperPageUrl)
                         : std::string(kDefaultDeveloperPageUrl));
}

void MainMenuController::MoreLink(const std::string& link) {
    buttonClick();
    App().OpenURL(link);
}

void MainMenuController::FreeCoin(const Ref<Button>& videobutton) {
    videobutton->interactable = false;
    // The button comes back whether or not a video played; the coins arrive through the advert
    // wrapper's reward and show with the per-frame refresh.
    StartCoroutine(UnlockAfterFreeCoin(videobutton));
    Ref<AdMob>(AdMob::Instance())->ShowRewardedVideo();
    Debug::Log("Ads");
}

Routine MainMenuController::UnlockAfterFreeCoin(Ref<Button> videobutton) {
    co_await WaitForSeconds{kFreeCoinLockSeconds};
    videobutton->interactable = true;
}

// The exit dialog.

void MainMenuController::Exit() {
    ExitPanel->SetActive(true);
    Ref<Text> earnings = ExitPanelChild(kExitEarningsName)->GetComponent<Text>();
    earnings->text = Apis::ApiManager::Instance().EarningsLine();
}

void MainMenuController::ExitNo() {
    ExitPanel->SetActive(false);
}

void MainMenuController::ExitYes(const Ref<Button>& btn) {
    // Neither answer can be given again while the earnings are saved: the dialog's own two
    // buttons (as ExitpanelButtonTru gives them back) and the pressed one.
    Ref<Button>(ExitPanelChild(kExitYesName)->GetComponent<Button>())->interactable = false;
    Ref<Button>(ExitPanelChild(kExitNoName)->GetComponent<Button>())->interactable = false;
    btn->interactable = false;
    ExitPanelChild(kExitNoticeName)->SetActive(true);
    UpdateCashAndTime();
}

void MainMenuController::ExitpanelButtonTru() {
    Ref<Button>(ExitPanelChild(kExitYesName)->GetComponent<Button>())->interactable = true;
    Ref<Button>(ExitPanelChild(kExitNoName)->GetComponent<Button>())->interactable = true;
}

void MainMenuController::UpdateCashAndTime() {
    const Apis::ApiManager& ledger = Apis::ApiManager::Instance();
    if (!_sendDataApi) _sendDataApi = GetEngine().FindObjectOfType<Apis::SendDataAPI>();
    _sendDataApi->UpdateTimeAndCash(ledger.GetUserGameId(), ledger.GetTotalseconds(),
                                    ledger.GetCashConverted(), true);
    if (!_leaderBoard) _leaderBoard = GetEngine().FindObjectOfType<LeaderboardManager>();
    if (LeaderboardManager::IsSignedIn()) _leaderBoard->postScore(ledger.GetEarningsScore());
}

// The earnings account's looks.

void MainMenuController::ShowEarnedPanel() {
    if (!Apis::ApiManager::Instance().isInternetAvailable())
        Ui->infoText->text = "Please conect To internet and Open again to refresh data";
    CashPanel->SetActive(true);
    showLogedInButtons();
}

void MainMenuController::HideEarnedPanel() {
    CashPanel->SetActive(false);
}

void MainMenuController::ShowAlreadyPanel() {
    AlreadyPanel->SetActive(true);
}

void MainMenuController::HideAlreadyPanel() {
    AlreadyPanel->SetActive(false);
    showLogedInButtons();
}

void MainMenuController::ExitInfopanlTrue() {
    exitInfoPanel->SetActive(true);
}

void MainMenuController::ExitInfopanlFalse() {
    exitInfoPanel->SetActive(false);
}

void MainMenuController::ShowEarnedPanel_UserNotLogedin() {
    mainMenu->SetActive(false);
    show1stLogInButtons();
    ExitInfopanlTrue();
}

void MainMenuController::UserLogedIn_MainMenuCall() {
    CashPanel->SetActive(false);
    mainMenu->SetActive(true);
    showLogedInButtons();
    Ui->setInteractionFalse();
}

void MainMenuController::show1stLogInButtons() {
    CashPanel->SetActive(true);
    alreadyButton->SetActive(true);
    loginButton->SetActive(true);
    LogoutButton->SetActive(false);
    cashOutButton->SetActive(false);
}

void MainMenuController::showLogedInButtons() {
    LogoutButton->SetActive(true);
    cashOutButton->SetActive(true);
    loginButton->SetActive(false);
    alreadyButton->SetActive(false);
}

}  // namespace velmora
