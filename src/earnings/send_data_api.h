// The requests that send data to the earnings server: registration, earnings upload, cash-out.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "earnings/account_menu.h"
#include "earnings/api_ui.h"
#include "platform/core/component.h"
#include "platform/core/save_keys.h"

namespace velmora {
class HttpRequest;
}  // namespace velmora

namespace velmora::Apis {

// A component of the main-menu scene. Each request runs as its own routine; nothing stops a
// second one while the first is in flight, and each reply is handled on its own.
class SendDataAPI : public Component {
  public:
    // What the panel says once an account is registered: the address the code went to between.
    static constexpr const char* kCodeMailedTo = "<color=green>We mailed a 6-digit code to ";
    static constexpr const char* kCodeMailedHow =
        "</color>\nType it in and press CONFIRM. CONFIRM with no code mails a new one.";
    Ref<APIui> Ui;    // the first APIui of the scene when not set
    AccountMenu MMC;  // set by the main menu when it wakes
    std::string sendDataApiUrl = "store?";
    std::string updateDataApiUrl = "update?";
    std::string nullFieldMessage = "Enter your email please";
    std::string alreadyemailexistMsg = "Enter your email please";
    std::string invalidEmailMessage = "Enter your email please";
    int32_t game_id = 0;
    std::string email;  // the trimmed address of the last registration that passed the checks
    int32_t time_played = 0;
    int32_t total_cash = 0;
    int32_t cash_out = 0;

    void Awake() override;

    // The register button.
    void Click_SignUp();
    void CallSignUp();
    void AddNewUser(int _game_id, std::string _email, int _time_played, float _total_cash, int _cash_out);
    // Uploads the account's total play seconds and cash; with `isquit` the application quits once
    // the transfer has ended, whatever its outcome.
    void UpdateTimeAndCash(int userId, int _time_played, float _total_cash, bool isquit);
    // The cash-out button.
    void Click_CashOut();
    void CashOutRequest(int userId);

    Routine WaitForRequest(std::shared_ptr<HttpRequest> request, std::string registeredEmail);
    Routine WaitForUpdateRequest(std::shared_ptr<HttpRequest> request, bool isquit);
    Routine WaitForcashOutRequest(std::shared_ptr<HttpRequest> request);

    // The stored cash that the cash-out balance adds to the shown cash.
    static constexpr std::string_view kStoredCashKey = save::kGameCash;
    static constexpr float kMinimumCashOut = 10.0f;  // dollars

  private:
    void EnsureUi();
    // The registration reply: the account bound when the server created it.
    void ReadRegistration(const HttpRequest& reply, const std::string& registeredEmail);
    // The registration could not be completed: the same red line as a failed transfer.
    void ShowRegistrationFailure();
};

}  // namespace velmora::Apis
