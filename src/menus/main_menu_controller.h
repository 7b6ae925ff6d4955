// The main menu: coins, the earnings account's two looks, the shop, free coins, sound, store links
// and the exit dialog that uploads the earnings before the application quits.
#pragma once

#include <string>

#include "earnings/api_ui.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"

namespace velmora {

class LeaderboardManager;

namespace Apis {
class RecieveDataAPI;
class SendDataAPI;
}  // namespace Apis

class MainMenuController : public Component {
  public:
    // The developer page opened by More when the settings file names none (`developer_page_url`).
    static constexpr std::string_view kDefaultDeveloperPageUrl =
        "https://play.google.com/store/apps/developer?id=Velmora+Games";
    static constexpr float kFreeCoinLockSeconds = 3.0f;  // game time the free-coin button stays locked
    // The exit dialog's widgets, found by name under `ExitPanel`: its two buttons, the notice shown
    // while the exit is under way, and the earnings line.
    static constexpr const char* kExitYesName = "ExitYes";
    static constexpr const char* kExitNoName = "ExitNo";
    static constexpr const char* kExitNoticeName = "Uploading";
    static constexpr const char* kExitEarningsName = "ExitEarnings";

    Ref<Apis::APIui> Ui;
    Ref<Apis::RecieveDataAPI> _recieveApi;  // looked up when the menu wakes, or on first use, when empty
    Ref<Apis::SendDataAPI> _sendDataApi;    // looked up when the menu wakes, or on first use, when empty
    Ref<LeaderboardManager> _leaderBoard;   // looked up on first use when empty
    Ref<GameObject> exitInfoPanel;
    Ref<GameObject> guns;
    Ref<GameObject> store;
    Ref<GameObject> Sound_Penal;
    Ref<GameObject> Main_Menu;
    // Children in order: 0 and 1 its buttons, 2 shown while the exit is under way, 3 the earnings text.
    Ref<GameObject> ExitPanel;
    Ref<GameObject> mainMenu;
    Ref<GameObject> CashPanel;
    Ref<GameObject> AlreadyPanel;
    Ref<GameObject> loginButton;
    Ref<GameObject> LogoutButton;
    Ref<GameObject> alreadyButton;
    Ref<GameObject> cashOutButton;
    Ref<Text> coinsText;
    Ref<Text> StoreCointText;
    int counter = 0;  // frames in which the back key was seen down, up to 2
    bool ClearPrefsOnAwak = false;
    bool AddCoinOnAwake = false;
    int coinstoStart = 100;

    void Awake() override;
    void Start() override;
    void Update() override;
    // Hands the earnings account's components the menu's hooks (at wake-up and again at start,
    // for components made after the menu).
    void ConnectAccount();

    // Volume and time scale back to 1, the coins, the look of the stored account binding, the
    // server's notices, and no banner in the menu. Runs at start and after a registration.
    void StartUpStep();

    void buttonClick();
    void Play();
    void sOUNDpENAL();
    void SoundYes();
    void SoundNo();
    void Rate();
    void More();
    void MoreLink(const std::string& link);
    void FreeCoin(const Ref<Button>& videobutton);
    void Exit();
    void ExitNo();
    void ExitYes(const Ref<Button>& btn);
    void ExitpanelButtonTru();
    void UpdateCashAndTime();
    void ShowEarnedPanel();
    void HideEarnedPanel();
    void ShowAlreadyPanel();
    void HideAlreadyPanel();
    void ExitInfopanlTrue();
    void ExitInfopanlFalse();
    void ShowEarnedPanel_UserNotLogedin();
    void UserLogedIn_MainMenuCall();
    void show1stLogInButtons();
    void showLogedInButtons();

  private:
    Routine UnlockAfterFreeCoin(Ref<Button> videobutton);
    void SetGlobalVolume(float volume);
    void ShowCoins();
    // A widget of the exit dialog by its name; an empty reference (and a log line) when missing.
    Ref<GameObject> ExitPanelChild(std::string_view name) const;
};

}  // namespace velmora
