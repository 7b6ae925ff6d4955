// The requests that read the player's account from the earnings server: sign-in, e-mail
// verification, sign-out and server notices.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "earnings/account_menu.h"
#include "earnings/api_ui.h"
#include "platform/core/component.h"

namespace velmora {
class HttpRequest;
class LeaderboardManager;
}  // namespace velmora

namespace velmora::Apis {

// A component of the main-menu scene. All four requests are GETs; each runs as its own routine
// and the last reply handled wins.
class RecieveDataAPI : public Component {
  public:
    bool callOnStart = false;
    float delay1stCall = 2.0f;             // seconds of game time from creation to the first sign-in
    Ref<APIui> Ui;                         // the first APIui of the scene when not set
    AccountMenu MMC;                       // set by the main menu when it wakes
    Ref<LeaderboardManager> _leaderBoard;  // the first LeaderboardManager of the scene when not set
    std::string RecieveDataApiUrl = "display/";
    std::string EmailVerifyDataApiUrl = "display_email/";
    std::string notificationDataApiUrl = "notification_msg/";
    std::string NotifyDataApiUrl = "notify/";
    // The address a code was last mailed to from the "already registered" panel.
    std::string pendingEmail;
    std::vector<std::string> entries;  // of the last verification, sign-in or notice reply
    // The cleaned entries of the last verification or sign-in reply, before conversion.
    std::string game_id;
    std::string email;
    std::string time_played;
    std::string total_cash;
    std::string cash_out;

    void Awake() override;

    // Signs the stored account in (nothing is sent while the device is unbound).
    void Click_SingnIn();
    // Signs in once per run, whatever account id is stored.
    void Click_SingnIn_Exit();
    void LoginMethod(int GameId);
    // The verify button of the "already registered" panel.
    void Click_emailVerify();
    void AlreadyEmailVerify(const std::string& email);
    // CONFIRM of the earnings panel: the typed code proves the bound account's address; with the
    // field empty, a new code is mailed.
    void Click_Confirm();
    // Called once a mailed code has bound this device to the account (the cloud save's offer).
    std::function<void()> onConfirmed;
    // CONFIRM of the "already registered" panel: the typed code binds this device to the account
    // of the address looked up.
    void Click_AlreadyConfirm();
    void ConfirmCode(std::string address, std::string code, bool fromAlreadyPanel);
    // HISTORY of the earnings panel: the account's uploads, cash-outs and pace.
    void Click_History();
    // Unbinds the device; nothing is sent to the server.
    void Click_SingnOut();
    // Fetches a waiting server notice for a bound account and shows it as a local notification.
    void CallCheckNotification();
    void NotifyCheck(int gameId);
    // Tells the server that the notice was delivered.
    void UpdateNotifyFlag();

    Routine WaitForLogin(std::shared_ptr<HttpRequest> request);
    Routine WaitForverify(std::shared_ptr<HttpRequest> request);
    Routine WaitForNotify(std::shared_ptr<HttpRequest> request);
    Routine WaitForUpdateNotifyFlag(std::shared_ptr<HttpRequest> request);
    Routine WaitForConfirm(std::shared_ptr<HttpRequest> request, bool fromAlreadyPanel);
    Routine WaitForNewCode(std::shared_ptr<HttpRequest> request);
    Routine WaitForHistory(std::shared_ptr<HttpRequest> request);

    void FormatLoginCredentials(std::string_view reply);
    // True when the reply bound the device to its account.
    bool FormatverifyCredentials(std::string_view reply);
    void FormatNotifyCredentials(std::string_view reply);

    // `segment` with every byte other than letters, digits, "-._~" and "@" percent-encoded, so that
    // an address ("a@[10.0.0.1]") stays one path segment of the verification URL.
    static std::string EncodePathSegment(std::string_view segment);

  private:
    // A confirmation reply: the device token and the account taken, or `status` says why not.
    void ReadConfirmation(const HttpRequest& reply, Text& status);
    void EnsureUi();
    void EnsureLeaderBoard();
    // Posts the earnings score when the player is signed in to the games service.
    void PostEarningsScore();
};

}  // namespace velmora::Apis
