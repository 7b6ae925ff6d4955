// Sign-in, e-mail verification, sign-out and notices of the main menu.
#include "earnings/recieve_data_api.h"
#include "earnings/sign_in_reply.h"

#include <charconv>
#include <utility>

#include "earnings/api_manager.h"
#include "earnings/reply_entries.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/http/http.h"
#include "services/leaderboard_manager.h"

namespace velmora::Apis {

namespace {

constexpr const char* kInternetNotAvailable = "Internet Not available";
constexpr const char* kVerifyFailed = " <color=red>Failed to connect to the server. Retry</color>";

using Steps = std::initializer_list<CleanStep>;
constexpr CleanStep kQuotes = CleanStep::RemoveQuotes;
constexpr CleanStep kOpen = CleanStep::RemoveOpenBracket;
constexpr CleanStep kClose = CleanStep::RemoveCloseBracket;
constexpr CleanStep kTrim = CleanStep::Trim;

}  // namespace

void RecieveDataAPI::Awake() {
    ApiManager::Instance().headers = HttpForm{}.headers();
    EnsureUi();
    EnsureLeaderBoard();
    if (callOnStart) Invoke(&RecieveDataAPI::Click_SingnIn, delay1stCall);
}

void RecieveDataAPI::EnsureUi() {
    if (!Ui) Ui = GetEngine().FindObjectOfType<APIui>();
}

void RecieveDataAPI::EnsureLeaderBoard() {
    if (!_leaderBoard) _leaderBoard = GetEngine().FindObjectOfType<LeaderboardManager>();
}

void RecieveDataAPI::PostEarningsScore() {
    if (!LeaderboardManager::IsSignedIn()) return;
    EnsureLeaderBoard();
    _leaderBoard->postScore(ApiManager::Instance().GetEarningsScore());
}

std::string RecieveDataAPI::EncodePathSegment(std::string_view segment) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(segment.size());
    for (char c : segment) {
        const auto byte = static_cast<unsigned char>(c);
        const bool keep = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                          byte == '-' || byte == '.' || byte == '_' || byte == '~' || byte == '@';
        if (keep) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0xF];
        }
    }
    return encoded;
}

// Sign-in.

void RecieveDataAPI::Click_SingnIn() {
    ApiManager& ledger = ApiManager::Instance();
    if (!ledger.isInternetAvailable()) {
        Ui->infoText->text = kInternetNotAvailable;
        return;
    }
    const int id = ledger.GetUserGameId();
    if (id != 0) LoginMethod(id);
    Debug::Log("Current usewr id" + ledger.GetEmail());
}

void RecieveDataAPI::Click_SingnIn_Exit() {
    ApiManager& ledger = ApiManager::Instance();
    if (!ledger.isCalledAPI) LoginMethod(ledger.GetUserGameId());
}

void RecieveDataAPI::LoginMethod(int GameId) {
    EnsureUi();
    const ApiManager& ledger = ApiManager::Instance();
    StartCoroutine(WaitForLogin(Http::Get(ledger.RecieveDatabaseUrl + RecieveDataApiUrl + std::to_string(GameId))));
}

Routine RecieveDataAPI::WaitForLogin(std::shared_ptr<HttpRequest> request) {
    Ui->infoText->text = "<color=green>Fetching data please wait...</color>";
    co_await request->Send();

    if (!request->error().empty()) {
        Debug::Log("WWW Error: " + request->error());
        Ui->infoText->text = request->error().find("508") != std::string::npos
                                 ? "Internet not TimeOut, Retry!"
                                 : "Failed to connect to the server.Please Try Again";
        co_return;
    }
    FormatLoginCredentials(request->text());
}

void RecieveDataAPI::FormatLoginCredentials(std::string_view reply) {
    SignInReply read;
    const bool taken = TakeSignInReply(reply, read);
    entries = std::move(read.entries);
    email = std::move(read.email);
    time_played = std::move(read.time_played);
    total_cash = std::move(read.total_cash);
    cash_out = std::move(read.cash_out);
    if (!taken) return;

    PostEarningsScore();
    Ui->infoText->text = "<color=green>Logged In Successfully</color>";
    Ui->SetTimePlayed();
    Ui->SetCash();
}

// E-mail verification.

void RecieveDataAPI::Click_emailVerify() {
    EnsureUi();
    ApiManager& ledger = ApiManager::Instance();
    if (!ledger.isInternetAvailable()) {
        Ui->emailVerifyinfoText->text = kInternetNotAvailable;
        return;
    }
    const int id = ledger.GetUserGameId();
    if (id > 0) {
        Ui->emailVerifyinfoText->text = "You are already Loged-In";
        Debug::Log(std::to_string(id));
        return;
    }
    AlreadyEmailVerify(std::string(TrimWhiteSpace(Ui->AlreadyEmailInput->text)));
}

void RecieveDataAPI::AlreadyEmailVerify(std::string address) {
    if (ApiManager::isEmailInputNull(address)) {
        Ui->emailVerifyinfoText->text = "Enter Email Address";
        return;
    }
    if (!ApiManager::IsValid(address)) {
        Ui->emailVerifyinfoText->text = "Enter Valid Email";
        return;
    }
    // The pattern lets "[" and "]" through; encoded, the address cannot change the path.
    const ApiManager& ledger = ApiManager::Instance();
    StartCoroutine(
        WaitForverify(Http::Get(ledger.RecieveDatabaseUrl + EmailVerifyDataApiUrl + EncodePathSegment(address))));
}

Routine RecieveDataAPI::WaitForverify(std::shared_ptr<HttpRequest> request) {
    Ui->emailVerifyinfoText->text = "Fetching data please wait...";
    co_await request->Send();

    if (!request->error().empty()) {
        Debug::Log("WWW Error: " + request->error());
        Ui->emailVerifyinfoText->text = kVerifyFailed;
        co_return;
    }
    FormatverifyCredentials(request->text());
}

void RecieveDataAPI::FormatverifyCredentials(std::string_view reply) {
    entries = SplitReplyEntries(reply);
    if (!entries.empty() && CleanEntry(entries[0], {kQuotes, kTrim}) == "invalidemail") {
        Ui->emailVerifyinfoText->text = "Email does not exsit";
        return;
    }
    auto e0 = CleanedEntry(entries, 0, Steps{kQuotes, kTrim, kOpen, kTrim});
    if (!e0) return;
    game_id = *e0;
    auto e2 = CleanedEntry(entries, 2, Steps{kQuotes, kTrim});
    if (!e2) return;
    email = *e2;
    auto e3 = CleanedEntry(entries, 3, Steps{kQuotes, kTrim});
    if (!e3) return;
    time_played = *e3;
    auto e4 = CleanedEntry(entries, 4, Steps{kQuotes, kTrim});
    if (!e4) return;
    total_cash = *e4;
    auto e5 = CleanedEntry(entries, 5, Steps{kQuotes, kTrim, kClose, kTrim});
    if (!e5) return;
    cash_out = *e5;

    // Binding the device to an id the server never gave would report a failure as a sign-in.
    const int id = ParseIntEntry(game_id);
    if (id <= 0) {
        Debug::Log("Verification reply without a usable account id: " + game_id);
        Ui->emailVerifyinfoText->text = kVerifyFailed;
        return;
    }

    ApiManager& ledger = ApiManager::Instance();
    const int previousServerSeconds = ledger.time_played;
    ledger.time_played = ParseIntEntry(time_played);
    ledger.ServerTimeTaken(previousServerSeconds);
    const auto cash = ParseCashEntry(total_cash);
    if (!cash) {
        Debug::Log("Verification reply with a cash entry that is not a number: " + total_cash);
        return;
    }
    ledger.total_cash = *cash;
    ledger.cash_out = ParseIntEntry(cash_out);

    // The account is the server's: its id and its address, whatever was typed.
    ledger.SetUserGameId(id);
    ledger.SetEmail(TrimWhiteSpace(email));
    ledger.SetApiPanelCalled(1);
    ledger.isCalledAPI = true;
    ledger.CustomeNotification(5, App().productName, "You are Verified & LogedIn Succesfully");

    PostEarningsScore();
    AccountMenu::Call(MMC.ShowEarnedPanel);
    AccountMenu::Call(MMC.HideAlreadyPanel);
    Ui->setInteractionFalse();
    Ui->SetCash();
    Ui->SetTimePlayed();
}

// Sign-out.

void RecieveDataAPI::Click_SingnOut() {
    ApiManager& ledger = ApiManager::Instance();
    ledger.SetUserGameId(0);
    ledger.SetApiPanelCalled(0);
    AccountMenu::Call(MMC.ShowEarnedPanel_UserNotLogedin);
    EnsureUi();
    Ui->logOutResset();
}

// Notices.

void RecieveDataAPI::CallCheckNotification() {
    ApiManager& ledger = ApiManager::Instance();
    if (!ledger.isInternetAvailable()) {
        Ui->infoText->text = kInternetNotAvailable;
        return;
    }
    const int id = ledger.GetUserGameId();
    if (id > 0) NotifyCheck(id);
}

void RecieveDataAPI::NotifyCheck(int gameId) {
    Debug::Log(std::to_string(gameId));
    const ApiManager& ledger = ApiManager::Instance();
    StartCoroutine(
        WaitForNotify(Http::Get(ledger.RecieveDatabaseUrl + notificationDataApiUrl + std::to_string(gameId))));
}

Routine RecieveDataAPI::WaitForNotify(std::shared_ptr<HttpRequest> request) {
    co_await request->Send();
    if (!request->error().empty()) {
        Debug::Log("WWW Error: " + request->error());
        co_return;
    }
    FormatNotifyCredentials(request->text());
}

void RecieveDataAPI::FormatNotifyCredentials(std::string_view reply) {
    entries = SplitReplyEntries(reply);
    if (entries.size() < 3) return;
    const std::string flag = CleanEntry(entries[1], {kTrim, kQuotes});
    // The notice is entry 2 alone: whatever follows its first comma is not shown.
    const std::string notice = CleanEntry(entries[2], {kTrim, kQuotes, kTrim, kClose, kTrim});
    if (flag != "1") return;
    Debug::Log("Insid notify");
    ApiManager::Instance().CustomeNotification(5, "Notification by " + App().productName, notice);
    UpdateNotifyFlag();
}

void RecieveDataAPI::UpdateNotifyFlag() {
    const ApiManager& ledger = ApiManager::Instance();
    StartCoroutine(WaitForUpdateNotifyFlag(
        Http::Get(ledger.RecieveDatabaseUrl + NotifyDataApiUrl + std::to_string(ledger.GetUserGameId()))));
}

Routine RecieveDataAPI::WaitForUpdateNotifyFlag(std::shared_ptr<HttpRequest> request) {
    co_await request->Send();
    if (!request->error().empty())
        Debug::Log("WWW Error: " + request->error());
    else
        Debug::Log("Success  flag 2" + request->text());
}

}  // namespace velmora::Apis
