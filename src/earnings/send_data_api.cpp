// Registration, earnings upload and cash-out requests of the main menu.
#include "earnings/send_data_api.h"

#include <utility>

#include "earnings/account_request.h"
#include "earnings/api_manager.h"
#include "earnings/person.h"
#include "earnings/reply_entries.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/http/http.h"

namespace velmora::Apis {

namespace {

constexpr const char* kInternetNotAvailable = "Internet Not available";
constexpr const char* kRegistrationFailed = "Failed to connect to the server. Try Again";
constexpr const char* kMinimumBalance = "Minimum balance should be \"$10\"";
constexpr const char* kConfirmFirst = "Confirm your e-mail first";

}  // namespace

void SendDataAPI::Awake() {
    EnsureUi();
}

void SendDataAPI::EnsureUi() {
    if (!Ui) Ui = GetEngine().FindObjectOfType<APIui>();
}

void SendDataAPI::ShowRegistrationFailure() {
    // The red stays on the line for later messages that bring no colour of their own.
    Ui->infoText->color = Color::Red();
    Ui->infoText->text = kRegistrationFailed;
}

// Registration.

void SendDataAPI::Click_SignUp() {
    EnsureUi();
    if (!ApiManager::Instance().isInternetAvailable()) {
        Ui->infoText->text = kInternetNotAvailable;
        return;
    }
    CallSignUp();
}

void SendDataAPI::CallSignUp() {
    EnsureUi();
    const std::string typed(TrimWhiteSpace(Ui->EmailInput->text));
    if (ApiManager::isEmailInputNull(typed)) {
        Ui->infoText->text = nullFieldMessage;
        return;
    }
    if (!ApiManager::IsValid(typed)) {
        Ui->infoText->text = invalidEmailMessage;
        return;
    }
    email = typed;
    AddNewUser(ApiManager::Instance().gameStaticId, email, 10, 0.001f, 0);
}

void SendDataAPI::AddNewUser(int _game_id, std::string _email, int _time_played, float _total_cash,
                             int _cash_out) {
    ApiManager& ledger = ApiManager::Instance();
    const Person person{_game_id, _email, _time_played, _total_cash, _cash_out};
    auto request =
        Http::Post(ledger.SendDatabaseUrl + sendDataApiUrl, person.ToJson(), ApiManager::JsonPostHeaders());
    StartCoroutine(WaitForRequest(std::move(request), std::move(_email)));
}

// `registeredEmail` is the address the request carries: the one stored when the server accepts it,
// even if the player has typed something else into the field meanwhile.
Routine SendDataAPI::WaitForRequest(std::shared_ptr<HttpRequest> request, std::string registeredEmail) {
    EnsureUi();
    Ui->infoText->text = " <color=green>You are Registering...</color>";
    Routine exchange =
        AwaitReply(std::move(request),
                   {.failed = [this](const HttpRequest&) { ShowRegistrationFailure(); },
                    .read = [this, &registeredEmail](
                                const HttpRequest& reply) { ReadRegistration(reply, registeredEmail); }});
    co_await exchange;
}

void SendDataAPI::ReadRegistration(const HttpRequest& reply, const std::string& registeredEmail) {
    const std::vector<std::string> entries = SplitReplyEntries(reply.text());
    // The comparison keeps the double quotes: the server writes the word as a JSON string.
    const std::string outcome = entries.empty()
                                    ? std::string()
                                    : CleanEntry(entries[0], {CleanStep::RemoveOpenBracket, CleanStep::Trim});
    if (outcome == "\"UnSuccessfully\"") {
        Ui->infoText->text = "You are Already Registered";
        return;
    }
    // Only an account the server says it created, with a usable id, binds the device: binding it
    // to id 0 would report a failed registration as a success.
    const int id =
        entries.size() > 1
            ? ParseIntEntry(CleanEntry(entries[1], {CleanStep::RemoveCloseBracket, CleanStep::Trim}))
            : 0;
    // Without the device token every later request of the account would go out unsigned and be
    // refused, while the menu showed the device signed in: a created account without one is a
    // failed registration too.
    const std::string token = reply.responseHeader("X-Device-Token");
    if (outcome != "\"Successfully\"" || id <= 0 || token.empty()) {
        Debug::Log("Registration reply not taken: " + ReplyForLog(reply.text()));
        ShowRegistrationFailure();
        return;
    }

    Debug::Log("sign up true");
    Ui->infoText->text = "<color=green >Succesully Registered</color>";
    ApiManager& ledger = ApiManager::Instance();
    ledger.SetUserGameId(id);
    ledger.SetEmail(registeredEmail);
    ledger.SetApiPanelCalled(1);
    // Every later request of the account carries the token; the mailed code proves the address.
    ledger.SetDeviceToken(token);
    ledger.SetEmailConfirmed(false);
    Ui->setInteractionFalse();
    ledger.CustomeNotification(5, App().productName, "You are registered Succesfully");
    AccountMenu::Call(MMC.StartUpStep);
    // The player stays on the panel, told where the code went, with its field ready to type in
    // and CONFIRM beside it (CONFIRM with the field empty mails a new code).
    AccountMenu::Call(MMC.ShowEarnedPanel);
    Ui->ShowCodeEntry(true);
    Ui->infoText->text = std::string(kCodeMailedTo) + registeredEmail + kCodeMailedHow;
    if (InputField* code = Ui->CodeInput.Get()) code->Focus();
}

// Earnings upload.

void SendDataAPI::UpdateTimeAndCash(int userId, int _time_played, float _total_cash, bool isquit) {
    ApiManager& ledger = ApiManager::Instance();
    const UpdatingPerson record{userId, _time_played, _total_cash};
    auto request = Http::Post(ledger.UpdateTimecashbaseUrl + updateDataApiUrl, record.ToJson(),
                              ledger.WithDeviceToken(ApiManager::JsonPostHeaders()));
    ledger.UploadSent(ledger.RunSeconds());
    StartCoroutine(WaitForUpdateRequest(std::move(request), isquit));
}

Routine SendDataAPI::WaitForUpdateRequest(std::shared_ptr<HttpRequest> request, bool isquit) {
    EnsureUi();
    Routine exchange =
        AwaitReply(std::move(request),
                   {.read = [](const HttpRequest& reply) { Debug::Log(ReplyForLog(reply.text())); }});
    co_await exchange;

    if (isquit) {
        Debug::Log("Exiting on gameplay exit");
        App().Quit();
    }
}

// Cash-out.

void SendDataAPI::Click_CashOut() {
    EnsureUi();
    ApiManager& ledger = ApiManager::Instance();
    if (ledger.cash_out > 0) {
        Ui->infoText->text = "You Cash Out Request is Under Process";
        Ui->cashOutInteractionFalse();
        return;
    }
    // GetCash still runs for the offline counter it stores; the minimum itself is tested against
    // the cash the player is shown, which counts the server's play time and this run's at $0.001
    // a minute, as the server does when it decides.
    ledger.GetCash();
    const float balance = ledger.GetCashConverted() + Settings().GetFloat(kStoredCashKey);
    if (balance >= kMinimumCashOut) {
        CashOutRequest(ledger.GetUserGameId());
        return;
    }
    Ui->cashOutInteractionFalse();
    Ui->infoText->text = kMinimumBalance;
}

void SendDataAPI::CashOutRequest(int userId) {
    ApiManager& ledger = ApiManager::Instance();
    const UpdatingPerson record{userId, 0, 0};
    auto request = Http::Post(ledger.CashOutRequesbaseUrl + std::to_string(userId), record.ToJson(),
                              ledger.WithDeviceToken(ApiManager::JsonPostHeaders()));
    StartCoroutine(WaitForcashOutRequest(std::move(request)));
}

Routine SendDataAPI::WaitForcashOutRequest(std::shared_ptr<HttpRequest> request) {
    EnsureUi();
    Ui->infoText->text = "You are requesting...";
    co_await request->Send();

    // A server may write the word with a line break, blanks or quotes around it.
    const std::string answer = ReplyWord(request->text());
    if (!request->error().empty()) {
        Ui->infoText->text = request->error();
    } else if (answer == "1") {
        Ui->infoText->text = "You submitted your Cash Out request!";
        ApiManager::Instance().cash_out = 2;
    } else if (answer == "0") {
        // The server's own balance is below the minimum: saying the request was submitted would
        // report a refusal as a success.
        Ui->cashOutInteractionFalse();
        Ui->infoText->text = kMinimumBalance;
    } else if (answer == "confirmemail") {
        Ui->cashOutInteractionFalse();
        Ui->infoText->text = kConfirmFirst;
        ApiManager::Instance().SetEmailConfirmed(false);
        Ui->ShowCodeEntry(true);
    } else {
        // An empty or unknown answer accepted nothing that the player could rely on.
        Ui->infoText->color = Color::Red();
        Ui->infoText->text = kRegistrationFailed;
    }
    Debug::Log(ReplyForLog(request->text()));
}

}  // namespace velmora::Apis
