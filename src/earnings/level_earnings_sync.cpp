// The in-level earnings sync.
#include "earnings/level_earnings_sync.h"

#include "earnings/account_request.h"
#include "earnings/api_manager.h"
#include "earnings/person.h"
#include "earnings/sign_in_reply.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/http/http.h"
#include "platform/http/http_request.h"
#include "services/leaderboard_manager.h"

namespace velmora::Apis {

void LevelEarningsSync::ShowmessageOnInfoText(const std::string& message) {
    for (Ref<Text>& line : infoLines)
        if (line) line->text = message;
}

void LevelEarningsSync::EarningButtonsOn(bool onOff) {
    for (Ref<Button>& button : submitButtons)
        if (button) button->interactable = onOff;
}

void LevelEarningsSync::OfferRegistration() {
    registrationOffered_ = true;
    for (Ref<Button>& button : submitButtons)
        if (button)
            if (Text* label = button->gameObject().GetComponentInChildren<Text>())
                label->text = kRegisterLabel;
}

void LevelEarningsSync::ExitNotEnded(const std::string& message) {
    exitPending_ = false;
    if (onExitNotEnded) onExitNotEnded(message);
}

void LevelEarningsSync::UpdateCashAndTime(bool exit) {
    exitPending_ = exit;
    ApiManager& ledger = ApiManager::Instance();
    if (!ledger.isInternetAvailable()) {
        ShowmessageOnInfoText(kConnectToInternet);
        if (exit) ExitNotEnded(kConnectToInternet);
        return;
    }
    // Without an account there is nothing to sign in to: a sign-in as account 0 only earns a
    // refusal that reads like a server down.
    if (ledger.GetUserGameId() <= 0) {
        if (registrationOffered_ && !exit && onRegister) return onRegister();
        ShowmessageOnInfoText(kNoAccount);
        OfferRegistration();
        if (exit) ExitNotEnded(kNoAccount);
        return;
    }
    if (!ledger.isCalledAPI) {
        CallLogin();
        return;
    }
    EarningButtonsOn(false);
    UpdateTimeAndCash(ledger.GetUserGameId(), ledger.GetTotalseconds(), ledger.GetCashConverted(), exit);
    if (auto* board = GetComponent<LeaderboardManager>()) board->postScore(ledger.GetEarningsScore());
}

void LevelEarningsSync::UpdateTimeAndCash(int userId, int _time_played, float _total_cash, bool exit) {
    ApiManager& ledger = ApiManager::Instance();
    const UpdatingPerson person{userId, _time_played, _total_cash};
    auto request = Http::Post(ledger.UpdateTimecashbaseUrl + "update?", person.ToJson(),
                              ledger.WithDeviceToken(ApiManager::JsonPostHeaders()));
    ledger.UploadSent(ledger.RunSeconds());
    StartCoroutine(WaitForUpdateRequest(std::move(request), exit));
}

Routine LevelEarningsSync::WaitForUpdateRequest(std::shared_ptr<HttpRequest> request, bool exitgame) {
    ShowmessageOnInfoText(kUpdating);
    Routine exchange = AwaitReply(std::move(request), {.failed =
                                                           [this, exitgame](const HttpRequest&) {
                                                               ShowmessageOnInfoText(kUploadFailed);
                                                               EarningButtonsOn(true);
                                                               if (exitgame) ExitNotEnded(kUploadFailed);
                                                           },
                                                       .read =
                                                           [this, exitgame](const HttpRequest&) {
                                                               ShowmessageOnInfoText(kSaved);
                                                               EarningButtonsOn(true);
                                                               if (!exitgame) return;
                                                               App().Quit();
                                                               Debug::Log("quiting game");
                                                           }});
    co_await exchange;
}

void LevelEarningsSync::CallLogin() {
    ApiManager& ledger = ApiManager::Instance();
    auto request = Http::Get(ledger.RecieveDatabaseUrl + "display/" + std::to_string(ledger.GetUserGameId()),
                             ledger.WithDeviceToken());
    StartCoroutine(WaitForLogin(std::move(request)));
}

Routine LevelEarningsSync::WaitForLogin(std::shared_ptr<HttpRequest> request) {
    ShowmessageOnInfoText(kFetching);
    Routine exchange = AwaitReply(
        std::move(request),
        {.failed =
             [this](const HttpRequest& failed) {
                 const char* message = failed.error().find("508") != std::string::npos ? kTimeOut : kNoAnswer;
                 ShowmessageOnInfoText(message);
                 if (exitPending_) ExitNotEnded(message);
             },
         // The sign-in that a save asked for is done (the player confirms the exit
         // again to upload), or its answer could not be read as one.
         .read =
             [this](const HttpRequest& reply) {
                 const bool taken = FormatLoginCredentials(reply.text());
                 if (exitPending_) ExitNotEnded(taken ? kSignedInSaveAgain : kUnreadable);
             }});
    co_await exchange;
}

bool LevelEarningsSync::FormatLoginCredentials(std::string_view reply) {
    SignInReply read;
    if (!TakeSignInReply(reply, read)) return false;
    if (LeaderboardManager::IsSignedIn())
        if (auto* board = GetEngine().FindObjectOfType<LeaderboardManager>())
            board->postScore(ApiManager::Instance().GetEarningsScore());
    Debug::Log("loged success ");
    return true;
}

}  // namespace velmora::Apis
