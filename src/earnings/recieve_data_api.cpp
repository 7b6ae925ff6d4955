// Sign-in, e-mail verification, sign-out and notices of the main menu.
#include "earnings/recieve_data_api.h"
#include "earnings/sign_in_reply.h"

#include <charconv>
#include <utility>

#include <nlohmann/json.hpp>

#include "earnings/account_request.h"
#include "earnings/api_manager.h"
#include "earnings/earnings_history.h"
#include "earnings/reply_entries.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/http/http.h"
#include "services/leaderboard_manager.h"

namespace velmora::Apis {

namespace {

// Carries the account requests of the main menu to the earnings server and their replies back to
// the ledger and the widgets. Most click methods check the connection and the stored account id,
// then start a routine that suspends while its request is sent. The routine reports a failure or
// hands the reply to a parser, which updates the shared ApiManager before the widgets are
// refreshed from it. Look-up and code confirmation share one parser. The parsed entries live in
// members, so a later reply overwrites those of an earlier one.
constexpr const char* kInternetNotAvailable = "Internet Not available";
constexpr const char* kVerifyFailed = " <color=red>Failed to connect to the server. Retry</color>";
constexpr const char* kCodeSent = "<color=green>We mailed you a code: type it in and press CONFIRM</color>";
constexpr const char* kWrongCode = "<color=red>Wrong or expired code</color>";
constexpr const char* kTooManyTries = "<color=red>Too many tries: wait a minute</color>";
constexpr const char* kEnterCode = "Enter the six-digit code from your e-mail";
constexpr const char* kConfirmed = "<color=green>Your e-mail is confirmed</color>";
constexpr const char* kHistoryFailed = "<color=red>The history could not be fetched. Retry</color>";
// The history page has room for this many uploads.
constexpr std::size_t kUploadsOnPage = 8;

// Callers trim the code first, so a blank inside it or a letter fails. The code is handled as text
// throughout, which keeps the leading zero of "012345".
bool IsSixDigits(std::string_view code) {
    return code.size() == 6 && code.find_first_not_of("0123456789") == std::string_view::npos;
}

using Steps = std::initializer_list<CleanStep>;
constexpr CleanStep kQuotes = CleanStep::RemoveQuotes;
constexpr CleanStep kOpen = CleanStep::RemoveOpenBracket;
constexpr CleanStep kClose = CleanStep::RemoveCloseBracket;
constexpr CleanStep kTrim = CleanStep::Trim;

}  // namespace

void RecieveDataAPI::Awake() {
    EnsureUi();
    EnsureLeaderBoard();
    if (callOnStart) Invoke(&RecieveDataAPI::Click_SingnIn, delay1stCall);
}

void RecieveDataAPI::EnsureUi() {
    // The scene is searched just while the reference is unset, so a widget set assigned beforehand
    // is kept.
    if (!Ui) Ui = GetEngine().FindObjectOfType<APIui>();
}

void RecieveDataAPI::EnsureLeaderBoard() {
    if (!_leaderBoard) _leaderBoard = GetEngine().FindObjectOfType<LeaderboardManager>();
}

void RecieveDataAPI::PostEarningsScore() {
    // The score is read from the ledger, so callers come here after the reply's figures have been
    // stored. Players not signed in to the leaderboard are skipped without a message.
    if (!LeaderboardManager::IsSignedIn()) return;
    EnsureLeaderBoard();
    _leaderBoard->postScore(ApiManager::Instance().GetEarningsScore());
}

std::string RecieveDataAPI::EncodePathSegment(std::string_view segment) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(segment.size());
    for (char c : segment) {
        // Plain char may be signed; without the cast a byte above 0x7F could be negative, and the
        // shift below would index outside kHex.
        const auto byte = static_cast<unsigned char>(c);
        const bool keep = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                          (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                          byte == '~' || byte == '@';
        if (keep) {
            encoded += c;
        } else {
            // The high half of the byte picks the first digit and the low half the second: "[" is
            // 0x5B and becomes "%5B", "/" is 0x2F and becomes "%2F". Multi-byte UTF-8 characters
            // are encoded byte by byte.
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
    // Zero is the unbound id, the value Click_SingnOut stores.
    if (id != 0) LoginMethod(id);
    Debug::Log("Current usewr id" + ledger.GetEmail());
}

void RecieveDataAPI::Click_SingnIn_Exit() {
    ApiManager& ledger = ApiManager::Instance();
    // A completed verification raises this flag after loading the account, so no further sign-in
    // request follows it.
    if (!ledger.isCalledAPI) LoginMethod(ledger.GetUserGameId());
}

void RecieveDataAPI::LoginMethod(int GameId) {
    EnsureUi();
    const ApiManager& ledger = ApiManager::Instance();
    StartCoroutine(WaitForLogin(Http::Get(
        ledger.RecieveDatabaseUrl + RecieveDataApiUrl + std::to_string(GameId), ledger.WithDeviceToken())));
}

Routine RecieveDataAPI::WaitForLogin(std::shared_ptr<HttpRequest> request) {
    Ui->infoText->text = "<color=green>Fetching data please wait...</color>";
    Routine exchange =
        AwaitReply(std::move(request),
                   {.failed =
                        [this](const HttpRequest& failed) {
                            Ui->infoText->text = failed.error().find("508") != std::string::npos
                                                     ? "Internet not TimeOut, Retry!"
                                                     : "Failed to connect to the server.Please Try Again";
                        },
                    .read = [this](const HttpRequest& reply) { FormatLoginCredentials(reply.text()); }});
    co_await exchange;
}

void RecieveDataAPI::FormatLoginCredentials(std::string_view reply) {
    SignInReply read;
    const bool taken = TakeSignInReply(reply, read);
    // The cleaned fields are moved into the members even when the reply is not taken; the score,
    // the success message and the displayed figures are updated for a taken reply alone.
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
    // A device bound before accounts had tokens holds none: it binds itself again with a code.
    if (id > 0 && ledger.HasDeviceToken()) {
        Ui->emailVerifyinfoText->text = "You are already Loged-In";
        Debug::Log(std::to_string(id));
        return;
    }
    // The trimmed copy is what gets checked, requested and remembered, so blanks around the typed
    // address do not reach the URL.
    AlreadyEmailVerify(std::string(TrimWhiteSpace(Ui->AlreadyEmailInput->text)));
}

void RecieveDataAPI::AlreadyEmailVerify(const std::string& address) {
    // Emptiness is tested before the pattern so that a blank field gets its own message.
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
    // Remembered because the code is typed later: Click_AlreadyConfirm sends this address, not
    // whatever the e-mail field holds by then. A newer look-up replaces it.
    pendingEmail = address;
    StartCoroutine(WaitForverify(
        Http::Get(ledger.RecieveDatabaseUrl + EmailVerifyDataApiUrl + EncodePathSegment(address))));
}

Routine RecieveDataAPI::WaitForverify(std::shared_ptr<HttpRequest> request) {
    Ui->emailVerifyinfoText->text = "Fetching data please wait...";
    Routine exchange =
        AwaitReply(std::move(request),
                   {.failed = [this](const HttpRequest&) { Ui->emailVerifyinfoText->text = kVerifyFailed; },
                    .read = [this](const HttpRequest& reply) { FormatverifyCredentials(reply.text()); }});
    co_await exchange;
}

bool RecieveDataAPI::FormatverifyCredentials(std::string_view reply) {
    entries = SplitReplyEntries(reply);
    if (!entries.empty() && CleanEntry(entries[0], {kQuotes, kTrim}) == "invalidemail") {
        Ui->emailVerifyinfoText->text = "Email does not exsit";
        return false;
    }
    // A registered address: the account comes with the code the server mailed to it.
    if (ReplyWord(reply) == "codesent") {
        Ui->emailVerifyinfoText->text = kCodeSent;
        Ui->ShowAlreadyCodeEntry(true);
        return false;
    }
    auto e0 = CleanedEntry(entries, 0, Steps{kQuotes, kTrim, kOpen, kTrim});
    if (!e0) return false;
    game_id = *e0;
    auto e2 = CleanedEntry(entries, 2, Steps{kQuotes, kTrim});
    if (!e2) return false;
    email = *e2;
    auto e3 = CleanedEntry(entries, 3, Steps{kQuotes, kTrim});
    if (!e3) return false;
    time_played = *e3;
    auto e4 = CleanedEntry(entries, 4, Steps{kQuotes, kTrim});
    if (!e4) return false;
    total_cash = *e4;
    auto e5 = CleanedEntry(entries, 5, Steps{kQuotes, kTrim, kClose, kTrim});
    if (!e5) return false;
    cash_out = *e5;

    // Binding the device to an id the server never gave would report a failure as a sign-in.
    const int id = ParseIntEntry(game_id);
    if (id <= 0) {
        Debug::Log("Verification reply without a usable account id: " + game_id);
        Ui->emailVerifyinfoText->text = kVerifyFailed;
        return false;
    }

    ApiManager& ledger = ApiManager::Instance();
    const int previousServerSeconds = ledger.time_played;
    ledger.time_played = ParseIntEntry(time_played);
    ledger.ServerTimeTaken(previousServerSeconds);
    const auto cash = ParseCashEntry(total_cash);
    if (!cash) {
        Debug::Log("Verification reply with a cash entry that is not a number: " + total_cash);
        return false;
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
    return true;
}

// Sign-out.

void RecieveDataAPI::Click_SingnOut() {
    ApiManager& ledger = ApiManager::Instance();
    // With the id at zero, Click_SingnIn, Click_History and CallCheckNotification send nothing
    // until an account is bound again.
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
        WaitForNotify(Http::Get(ledger.RecieveDatabaseUrl + notificationDataApiUrl + std::to_string(gameId),
                                ledger.WithDeviceToken())));
}

Routine RecieveDataAPI::WaitForNotify(std::shared_ptr<HttpRequest> request) {
    Routine exchange =
        AwaitReply(std::move(request),
                   {.read = [this](const HttpRequest& reply) { FormatNotifyCredentials(reply.text()); }});
    co_await exchange;
}

void RecieveDataAPI::FormatNotifyCredentials(std::string_view reply) {
    entries = SplitReplyEntries(reply);
    // Entry 1 is the flag and entry 2 the notice, so at least three entries are needed before
    // either is indexed.
    if (entries.size() < 3) return;
    const std::string flag = CleanEntry(entries[1], {kTrim, kQuotes});
    // The notice is entry 2 alone: whatever follows its first comma is not shown.
    const std::string notice = CleanEntry(entries[2], {kTrim, kQuotes, kTrim, kClose, kTrim});
    // The flag is compared as text after cleaning; anything but "1" means there is nothing to
    // show, and the server is not told of a delivery.
    if (flag != "1") return;
    Debug::Log("Insid notify");
    ApiManager::Instance().CustomeNotification(5, "Notification by " + App().productName, notice);
    // Called after the notification has been raised, so the server hears of a notice once it has
    // been handed over for display.
    UpdateNotifyFlag();
}

void RecieveDataAPI::UpdateNotifyFlag() {
    const ApiManager& ledger = ApiManager::Instance();
    StartCoroutine(WaitForUpdateNotifyFlag(
        Http::Get(ledger.RecieveDatabaseUrl + NotifyDataApiUrl + std::to_string(ledger.GetUserGameId()),
                  ledger.WithDeviceToken())));
}

Routine RecieveDataAPI::WaitForUpdateNotifyFlag(std::shared_ptr<HttpRequest> request) {
    Routine exchange = AwaitReply(std::move(request), {.read = [](const HttpRequest& reply) {
                                      Debug::Log("Success  flag 2" + ReplyForLog(reply.text()));
                                  }});
    co_await exchange;
}

// Confirmation.

void RecieveDataAPI::Click_Confirm() {
    EnsureUi();
    ApiManager& ledger = ApiManager::Instance();
    if (!ledger.isInternetAvailable()) {
        Ui->infoText->text = kInternetNotAvailable;
        return;
    }
    const std::string address = ledger.GetEmail();
    // A missing code widget counts as an empty field and therefore leads to the request for a new
    // code.
    const std::string code(TrimWhiteSpace(Ui->CodeInput ? Ui->CodeInput->text : std::string()));
    // Any typed text goes to ConfirmCode, even a malformed one: "12a" brings up the hint about six
    // digits rather than mailing another code.
    if (!code.empty()) {
        ConfirmCode(address, code, false);
        return;
    }
    if (!ApiManager::IsValid(address)) return;
    // Asking for a new code uses the same address look-up as the "already registered" panel, but
    // its own routine, which accepts nothing except the "codesent" answer and reports on the
    // earnings panel.
    StartCoroutine(WaitForNewCode(
        Http::Get(ledger.RecieveDatabaseUrl + EmailVerifyDataApiUrl + EncodePathSegment(address))));
}

void RecieveDataAPI::Click_AlreadyConfirm() {
    EnsureUi();
    if (!ApiManager::Instance().isInternetAvailable()) {
        Ui->emailVerifyinfoText->text = kInternetNotAvailable;
        return;
    }
    const std::string code(TrimWhiteSpace(Ui->AlreadyCodeInput ? Ui->AlreadyCodeInput->text : std::string()));
    // An empty field does not request a new code on this panel; ConfirmCode answers it with the
    // six-digit hint.
    ConfirmCode(pendingEmail, code, true);
}

void RecieveDataAPI::ConfirmCode(std::string address, std::string code, bool fromAlreadyPanel) {
    Ref<Text>& status = fromAlreadyPanel ? Ui->emailVerifyinfoText : Ui->infoText;
    if (!IsSixDigits(code) || !ApiManager::IsValid(address)) {
        status->text = kEnterCode;
        return;
    }
    ApiManager& ledger = ApiManager::Instance();
    HttpHeaders headers = ApiManager::JsonPostHeaders();
    // The token the device already holds is renewed rather than counted as one more device.
    if (!fromAlreadyPanel) headers = ledger.WithDeviceToken(std::move(headers));
    const std::string body = nlohmann::json{{"email", address}, {"code", code}}.dump();
    StartCoroutine(WaitForConfirm(Http::Post(ledger.ConfirmUrl, body, headers), fromAlreadyPanel));
}

Routine RecieveDataAPI::WaitForConfirm(std::shared_ptr<HttpRequest> request, bool fromAlreadyPanel) {
    EnsureUi();
    Ref<Text> status = fromAlreadyPanel ? Ui->emailVerifyinfoText : Ui->infoText;
    status->text = "Fetching data please wait...";
    Routine exchange =
        AwaitReply(std::move(request),
                   {.failed =
                        [status](const HttpRequest& failed) {
                            status->text = failed.responseCode() == 403   ? kWrongCode
                                           : failed.responseCode() == 429 ? kTooManyTries
                                                                          : kVerifyFailed;
                        },
                    .read = [this, status](const HttpRequest& reply) { ReadConfirmation(reply, *status); }});
    co_await exchange;
}

void RecieveDataAPI::ReadConfirmation(const HttpRequest& reply, Text& status) {
    const std::string token = reply.responseHeader("X-Device-Token");
    const auto replyEntries = SplitReplyEntries(reply.text());
    const auto first = CleanedEntry(replyEntries, 0, Steps{kQuotes, kTrim, kOpen, kTrim});
    if (token.empty() || !first || ParseIntEntry(*first) <= 0) {
        Debug::Log("Confirmation reply not taken: " + ReplyForLog(reply.text()));
        status.text = kVerifyFailed;
        return;
    }
    // The token and the confirmation are taken only with an account the reader accepted: a
    // reply it refuses must not leave the device holding a token and saying it is confirmed.
    if (!FormatverifyCredentials(reply.text())) {
        Debug::Log("Confirmation reply not taken: " + ReplyForLog(reply.text()));
        status.text = kVerifyFailed;
        return;
    }
    ApiManager& ledger = ApiManager::Instance();
    ledger.SetDeviceToken(token);
    ledger.SetEmailConfirmed(true);
    Ui->ShowCodeEntry(false);
    Ui->ShowAlreadyCodeEntry(false);
    Ui->infoText->text = kConfirmed;
    if (onConfirmed) onConfirmed();
}

Routine RecieveDataAPI::WaitForNewCode(std::shared_ptr<HttpRequest> request) {
    EnsureUi();
    Ui->infoText->text = "Fetching data please wait...";
    Routine exchange = AwaitReply(
        std::move(request),
        {.failed =
             [this](const HttpRequest& failed) {
                 Ui->infoText->text = failed.responseCode() == 429 ? kTooManyTries : kVerifyFailed;
             },
         .read =
             [this](const HttpRequest& reply) {
                 Ui->infoText->text = ReplyWord(reply.text()) == "codesent" ? kCodeSent : kVerifyFailed;
             }});
    co_await exchange;
}

// History.

void RecieveDataAPI::Click_History() {
    EnsureUi();
    ApiManager& ledger = ApiManager::Instance();
    if (!ledger.isInternetAvailable()) {
        Ui->infoText->text = kInternetNotAvailable;
        return;
    }
    const int id = ledger.GetUserGameId();
    // The history belongs to a bound account, so an unbound device sends nothing.
    if (id <= 0) return;
    StartCoroutine(
        WaitForHistory(Http::Get(ledger.HistoryUrl + std::to_string(id), ledger.WithDeviceToken())));
}

Routine RecieveDataAPI::WaitForHistory(std::shared_ptr<HttpRequest> request) {
    EnsureUi();
    Ui->infoText->text = "<color=green>Fetching data please wait...</color>";
    co_await request->Send();
    // A failed request and a reply of the wrong shape both end as an empty optional and share one
    // message to the player; the log below tells them apart.
    const auto history = request->error().empty() ? ParseHistory(request->text()) : std::nullopt;
    if (!history) {
        Debug::Log("History not taken: " +
                   (request->error().empty() ? ReplyForLog(request->text()) : request->error()));
        Ui->infoText->text = kHistoryFailed;
        co_return;
    }
    // Removes the "Fetching data" text, which would otherwise stay on the panel after the page has
    // opened.
    Ui->infoText->text.clear();
    Ui->ShowHistory(HistoryPageText(*history, kUploadsOnPage));
}

}  // namespace velmora::Apis
