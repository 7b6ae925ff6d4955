// Fuzzes how the game reads the earnings server's replies: the reply-entry rule (split, cleaning,
// integers, cash) against independent references, and the sign-in, verification, notice,
// registration and cash-out readers of the account components in a small main-menu engine, with
// what each reply must and must not change.
//
// Input: byte 0 picks the reader, the stored account and whether the rest is taken as the reply
// itself or as the fields of a reply shaped like the server's; byte 1 picks this run's play time
// and the cleaning steps tried on the rest; the rest is the reply. The registration and cash-out
// readers sit inside their request routines, so their replies come from a server on 127.0.0.1
// that answers every request of the engine's HTTP client with the reply and keeps what was asked
// (the notice acknowledgements go there too).
#include <httplib.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "earnings/api_manager.h"
#include "earnings/api_ui.h"
#include "earnings/recieve_data_api.h"
#include "earnings/reply_entries.h"
#include "earnings/send_data_api.h"
#include "menus/main_menu_controller.h"
#include "platform/core/config.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/routine_scheduler.h"
#include "platform/http/http_client.h"
#include "platform/sdk/local_notifications.h"
#include "platform/ui/button.h"
#include "platform/ui/input_field.h"
#include "platform/ui/text.h"

namespace {

using namespace velmora;
using namespace velmora::Apis;

void Check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "reply_readers_fuzz: violated: %s\n", what);
    std::abort();
}

constexpr CleanStep kQuotes = CleanStep::RemoveQuotes;
constexpr CleanStep kOpen = CleanStep::RemoveOpenBracket;
constexpr CleanStep kClose = CleanStep::RemoveCloseBracket;
constexpr CleanStep kTrim = CleanStep::Trim;

constexpr const char* kBefore = "before the reply";
constexpr const char* kRegisteredEmail = "fuzz@example.com";

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsAsciiSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = lead < 0x80           ? 1
                             : (lead >> 5) == 0x6  ? 2
                             : (lead >> 4) == 0xE  ? 3
                             : (lead >> 3) == 0x1E ? 4
                                                   : 0;
        if (length == 0 || i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 0x2) return false;
        i += length;
    }
    return true;
}

// The integer rule, written apart from the game's: one optional sign, decimal digits, within 32 bits.
int ReferenceInt(std::string_view text) {
    const std::string body(TrimWhiteSpace(text));
    std::size_t i = 0;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
    if (i == body.size()) return 0;
    for (std::size_t k = i; k < body.size(); ++k)
        if (!IsDigit(body[k])) return 0;
    errno = 0;
    const long long value = std::strtoll(body.c_str(), nullptr, 10);
    if (errno == ERANGE || value < std::numeric_limits<int32_t>::min() ||
        value > std::numeric_limits<int32_t>::max())
        return 0;
    return static_cast<int>(value);
}

// The cash rule, written apart from the game's: a decimal figure with an optional sign, fraction
// and exponent, read by strtof; one too large for a float is no figure.
std::optional<float> ReferenceCash(std::string_view text) {
    const std::string body(TrimWhiteSpace(text));
    std::size_t i = 0;
    const std::size_t n = body.size();
    if (i < n && (body[i] == '+' || body[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < n && IsDigit(body[i])) ++i, ++digits;
    if (i < n && body[i] == '.') {
        ++i;
        while (i < n && IsDigit(body[i])) ++i, ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i < n && (body[i] == 'e' || body[i] == 'E')) {
        ++i;
        if (i < n && (body[i] == '+' || body[i] == '-')) ++i;
        std::size_t exponentDigits = 0;
        while (i < n && IsDigit(body[i])) ++i, ++exponentDigits;
        if (exponentDigits == 0) return std::nullopt;
    }
    if (i != n) return std::nullopt;
    const float value = std::strtof(body.c_str(), nullptr);
    if (std::isinf(value)) return std::nullopt;
    return value;
}

// The cleaning steps one after the other, written apart from the game's.
std::string ReferenceClean(std::string_view entry, const std::vector<CleanStep>& steps) {
    std::string text(entry);
    for (CleanStep step : steps) {
        if (step == kTrim) {
            text = std::string(TrimWhiteSpace(text));
            continue;
        }
        const char unwanted = step == kQuotes ? '"' : step == kOpen ? '[' : ']';
        std::string kept;
        for (char c : text)
            if (c != unwanted) kept += c;
        text = kept;
    }
    return text;
}

// The helpers of the reply-entry rule on any text.
void CheckEntryRule(std::string_view text, std::uint8_t stepBits) {
    const std::vector<std::string> entries = SplitReplyEntries(text);
    std::string joined;
    for (const std::string& entry : entries) {
        Check(!entry.empty(), "no reply entry is empty");
        Check(entry.find(',') == std::string::npos, "no reply entry holds a comma");
        joined += entry;
    }
    std::string withoutCommas;
    for (char c : text)
        if (c != ',') withoutCommas += c;
    Check(joined == withoutCommas, "the entries are the reply without its commas, in order");

    const std::string_view trimmed = TrimWhiteSpace(text);
    Check(trimmed.data() >= text.data() && trimmed.data() + trimmed.size() <= text.data() + text.size(),
          "trimming gives a part of the text");
    Check(TrimWhiteSpace(trimmed).size() == trimmed.size(), "trimming twice changes nothing");
    if (!trimmed.empty())
        Check(!IsAsciiSpace(trimmed.front()) && !IsAsciiSpace(trimmed.back()),
              "no blank is left at either end");
    if (IsValidUtf8(text)) Check(IsValidUtf8(trimmed), "trimming never cuts a character of valid UTF-8");

    // Up to three cleaning steps, two bits each; the top two bits say how many.
    std::vector<CleanStep> steps;
    const int count = stepBits >> 6;
    for (int k = 0; k < count; ++k) steps.push_back(static_cast<CleanStep>((stepBits >> (2 * k)) & 0x3));
    const std::string cleaned = CleanEntry(text, std::span<const CleanStep>(steps.data(), steps.size()));
    Check(cleaned == ReferenceClean(text, steps), "the cleaning steps run in order, each as named");

    const int integer = ParseIntEntry(text);
    Check(integer == ReferenceInt(text), "the integer rule");
    Check(ApiManager::ConvertToInt(text) == integer, "ConvertToInt is the integer rule");

    const std::optional<float> cash = ParseCashEntry(text);
    const std::optional<float> expected = ReferenceCash(text);
    Check(cash.has_value() == expected.has_value(),
          "a cash entry is read exactly when it is a decimal figure");
    if (cash) {
        Check(std::isfinite(*cash), "cash is finite");
        // A figure too small for a float may read as 0 where strtof keeps a subnormal.
        Check(*cash == *expected || (*cash == 0 && std::fabs(*expected) < FLT_MIN),
              "cash reads as strtof reads it");
    }
}

// Words and figures of the protocol that a shaped field may start with, so that the readers'
// deeper steps are reached soon.
constexpr std::string_view kTokens[] = {
    "",           "1",          "0",          "-1",       "Successfully", "UnSuccessfully", "invalidemail",
    "1843097321", "2147483647", "2147483648", "0.001000", "10.000000",    "1e39",           "1e-50",
    "a@b.co",     " ",          "]",          "\"",
};

// The reply a server of the protocol would send, with the fuzzer's bytes as its fields (split at
// line breaks): an empty field is the server's usual figure there, so that the shortest input is
// a well-formed reply, and a field starting with a control byte starts with one of the tokens.
std::string ShapedReply(int reader, std::string_view fields) {
    static const std::vector<std::string> kUsual[] = {
        {"1843097321", "a@b.co", "86400", "1.440000", "0"},
        {"1843097321", "2", "a@b.co", "86400", "1.440000", "0"},
        {"1843097321", "1", "Hello, player"},
        {"Successfully", "1843097321"},
        {"1"},
    };
    const std::vector<std::string>& usual = kUsual[reader];
    std::vector<std::string> f;
    while (f.size() < usual.size()) {
        const std::size_t end = fields.find('\n');
        std::string field(fields.substr(0, end));
        if (field.empty())
            field = usual[f.size()];
        else if (static_cast<unsigned char>(field[0]) < 0x20)
            field = std::string(kTokens[static_cast<unsigned char>(field[0]) % std::size(kTokens)]) +
                    field.substr(1);
        f.push_back(std::move(field));
        fields = end == std::string_view::npos ? std::string_view{} : fields.substr(end + 1);
    }
    switch (reader) {
        case 0:
            return "[" + f[0] + ",\"" + f[1] + "\"," + f[2] + "," + f[3] + "," + f[4] + "]";
        case 1:
            return "[" + f[0] + "," + f[1] + ",\"" + f[2] + "\"," + f[3] + "," + f[4] + "," + f[5] + "]";
        case 2:
            return "[" + f[0] + "," + f[1] + ",\"" + f[2] + "\"]";
        case 3:
            return "[\"" + f[0] + "\"," + f[1] + "]";
        default:
            return f[0];
    }
}

// The server on 127.0.0.1 that the registration reply comes from: it answers every request with
// the current reply (and a device token) and keeps what was asked. Started once; it lives until the process
// ends.
class ReplyServer {
  public:
    ReplyServer() {
        server_.set_tcp_nodelay(true);
        auto answer = [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex_);
            asked_.push_back(request.method + " " + request.path);
            // As the real server does with every account it creates: a registration taken without
            // a device token binds nothing.
            response.set_header("X-Device-Token", "fuzzed-device-token");
            response.set_content(reply_, "application/json");
        };
        server_.Get(".*", answer);
        server_.Post(".*", answer);
        port_ = server_.bind_to_any_port("127.0.0.1");
        Check(port_ > 0, "the reply server listens on 127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        thread_.detach();
        // Connections made before the loop runs wait in the socket's backlog; this only keeps
        // the first round trip out of the first input's time.
        for (int i = 0; i < 200 && !server_.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    std::string Address() const { return "http://127.0.0.1:" + std::to_string(port_); }

    void Answer(std::string reply) {
        std::lock_guard lock(mutex_);
        reply_ = std::move(reply);
        asked_.clear();
    }
    std::vector<std::string> Asked() {
        std::lock_guard lock(mutex_);
        return asked_;
    }

  private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::string reply_;
    std::vector<std::string> asked_;
};

ReplyServer& Server() {
    static ReplyServer* server = new ReplyServer();  // never destroyed: its thread outlives main
    return *server;
}

HttpClient& Client() {
    static HttpClient* client = [] {
        HttpSettings settings;
        settings.connectTimeoutMs = 2000;
        settings.timeoutMs = 5000;
        return new HttpClient(settings);
    }();
    return *client;
}

// The main menu as the account components see it: the menu, the earnings panel with its widgets,
// the "already registered" panel and the two request components.
struct Menu {
    std::unique_ptr<Engine> engine;
    std::shared_ptr<LocalNotificationCenter> notifications;
    MainMenuController* menu = nullptr;
    APIui* ui = nullptr;
    SendDataAPI* send = nullptr;
    RecieveDataAPI* receive = nullptr;
    Text* infoText = nullptr;
    Text* verifyText = nullptr;
    Text* timeText = nullptr;
    Text* cashText = nullptr;
    Button* cashOutButton = nullptr;

    Menu() {
        engine = std::make_unique<Engine>();
        auto config = std::make_shared<Config>();
        config->Set("earnings_url", Server().Address());
        engine->Provide<Config>(config);
        // The client outlives every engine; an engine only borrows it.
        engine->Provide<HttpClient>(std::shared_ptr<HttpClient>(&Client(), [](HttpClient*) {}));
        notifications = LocalNotificationCenter::Install(*engine);
        ApiManager::ResetForTests();
        Build();
        engine->Frame(1.0f / 60);
    }
    ~Menu() {
        notifications.reset();
        engine.reset();
        ApiManager::ResetForTests();
    }
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;

    template <class T>
    T* Widget(GameObject* parent, const char* name) {
        return engine->CreateObject(name, parent)->AddComponent<T>();
    }

    void Build() {
        Engine& e = *engine;
        e.BeginBuild();
        GameObject* canvas = e.CreateObject("Canvas");
        menu = e.CreateObject("MainMenuController")->AddComponent<MainMenuController>();
        GameObject* page = e.CreateObject("MainMenuPage", canvas);
        Text* coins = Widget<Text>(page, "Coins");
        Text* storeCoins = Widget<Text>(canvas, "StoreCoins");
        GameObject* exitInfo = e.CreateObject("ExitInfoPanel", canvas);
        exitInfo->SetActive(false);

        GameObject* cashPanel = e.CreateObject("CashPanel", canvas);
        ui = cashPanel->AddComponent<APIui>();
        auto* emailInput = Widget<InputField>(cashPanel, "EmailInput");
        timeText = Widget<Text>(cashPanel, "TimePlayed");
        cashText = Widget<Text>(cashPanel, "Cash");
        infoText = Widget<Text>(cashPanel, "Info");
        auto* registerButton = Widget<Button>(cashPanel, "Register");
        cashOutButton = Widget<Button>(cashPanel, "CashOut");
        auto* logOutButton = Widget<Button>(cashPanel, "LogOut");
        auto* alreadyButton = Widget<Button>(cashPanel, "AlreadyRegistered");
        GameObject* alreadyPanel = e.CreateObject("AlreadyPanel", canvas);
        auto* alreadyInput = Widget<InputField>(alreadyPanel, "AlreadyEmailInput");
        verifyText = Widget<Text>(alreadyPanel, "VerifyInfo");
        alreadyPanel->SetActive(false);

        ui->AlreadyEmailInput = alreadyInput;
        ui->EmailInput = emailInput;
        ui->timePalyedText = timeText;
        ui->cashPalyedText = cashText;
        ui->infoText = infoText;
        ui->emailVerifyinfoText = verifyText;
        ui->CashOutButton = cashOutButton;
        ui->RegisterButton = registerButton;
        ui->logOutButton = logOutButton;

        GameObject* earnings = e.CreateObject("Earnings");
        send = earnings->AddComponent<SendDataAPI>();
        receive = earnings->AddComponent<RecieveDataAPI>();

        menu->Ui = ui;
        menu->exitInfoPanel = exitInfo;
        menu->mainMenu = page;
        menu->Main_Menu = page;
        menu->CashPanel = cashPanel;
        menu->AlreadyPanel = alreadyPanel;
        menu->loginButton = &registerButton->gameObject();
        menu->LogoutButton = &logOutButton->gameObject();
        menu->alreadyButton = &alreadyButton->gameObject();
        menu->cashOutButton = &cashOutButton->gameObject();
        menu->coinsText = coins;
        menu->StoreCointText = storeCoins;
        e.EndBuild();
    }

    // Each input starts from an unbound device with a fresh ledger and a blank panel.
    void Reset(float runPlay) {
        engine->settings().DeleteAll();
        ApiManager::ResetForTests();
        ApiManager& ledger = ApiManager::Instance();
        ledger.gameRunningTime = runPlay;
        ledger.time_played = 12345;
        ledger.total_cash = 7.5f;
        ledger.cash_out = 3;
        for (Text* text : {infoText, verifyText, timeText, cashText}) {
            text->text = kBefore;
            text->color = Color::White();
        }
        cashOutButton->interactable = false;
        Server().Answer("");
    }

    // Frames until no routine runs and no transfer is under way.
    void Settle() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int quiet = 0;
        while (quiet < 2) {
            engine->Frame(1.0f / 60);
            const bool busy = engine->routines().Count() > 0 || Client().ActiveCount() > 0;
            quiet = busy ? 0 : quiet + 1;
            Check(std::chrono::steady_clock::now() < deadline, "every request routine ends");
            if (busy) std::this_thread::yield();
        }
    }
};

ApiManager& Ledger() {
    return ApiManager::Instance();
}

std::string TwoDigits(int value) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%02d", value);
    return digits;
}

// The panel after a reply was taken: the clock and cash of the ledger's total, well formed.
void CheckPanelFigures(const Menu& m) {
    const ApiManager& ledger = Ledger();
    const int total = ledger.GetTotalseconds();
    Check(total >= 0, "the total play seconds are never negative");
    Check(ledger.GetHours() >= 0 && ledger.GetHours() < 24 && ledger.GetMints() >= 0 &&
              ledger.GetMints() < 60 && ledger.GetSeconds() >= 0 && ledger.GetSeconds() < 60,
          "the clock's parts are in range");
    Check(m.timeText->text == TwoDigits(ledger.GetHours()) + ":" + TwoDigits(ledger.GetMints()) + ":" +
                                  TwoDigits(ledger.GetSeconds()),
          "the panel's clock is the ledger's total");
    const std::string& cash = m.cashText->text;
    Check(cash == FormatF3(ledger.GetCashConverted()), "the panel's cash is the ledger's total");
    const std::size_t point = cash.find('.');
    Check(point != std::string::npos && point > 0 && cash.size() - point == 4, "the cash has three decimals");
    for (std::size_t k = 0; k < cash.size(); ++k)
        Check(k == point || IsDigit(cash[k]), "the cash is a plain non-negative figure");
    Check(m.cashOutButton->interactable, "the cash-out button is usable again");
}

void CheckUnbound() {
    Check(Ledger().GetUserGameId() == 0 && !Ledger().isApiPanelCalled(), "the device stays unbound");
}

void FuzzSignIn(Menu& m, std::string_view reply) {
    m.receive->FormatLoginCredentials(reply);
    m.Settle();

    const auto entries = SplitReplyEntries(reply);
    ApiManager& ledger = Ledger();
    if (entries.size() < 5) {
        Check(ledger.time_played == 12345 && ledger.total_cash == 7.5f && ledger.cash_out == 3 &&
                  !ledger.isCalledAPI,
              "a sign-in reply of fewer than five entries changes nothing");
        Check(m.infoText->text == kBefore, "a short sign-in reply shows nothing");
        return;
    }
    Check(ledger.time_played == ParseIntEntry(CleanEntry(entries[2], {kQuotes, kTrim})),
          "sign-in: the play seconds are entry 2");
    const auto cash = ParseCashEntry(CleanEntry(entries[3], {kQuotes, kTrim}));
    if (!cash) {
        Check(ledger.total_cash == 7.5f && ledger.cash_out == 3 && !ledger.isCalledAPI,
              "a sign-in reply whose cash is not a figure takes only the play seconds");
        Check(m.infoText->text == kBefore, "a sign-in reply whose cash is not a figure shows nothing");
        return;
    }
    Check(ledger.total_cash == *cash, "sign-in: the cash is entry 3");
    Check(ledger.cash_out == ParseIntEntry(CleanEntry(entries[4], {kQuotes, kTrim, kClose, kTrim})),
          "sign-in: the cash-out state is entry 4");
    Check(ledger.isCalledAPI, "a sign-in reply taken marks the run as read");
    Check(m.infoText->text == "<color=green>Logged In Successfully</color>", "a sign-in taken says so");
    Check(m.receive->email.find('"') == std::string::npos, "the sign-in address has no quotes left");
    CheckPanelFigures(m);
}

void FuzzVerification(Menu& m, std::string_view reply) {
    const std::size_t noticesBefore = m.notifications->Scheduled().size();
    m.receive->FormatverifyCredentials(reply);
    m.Settle();

    const auto entries = SplitReplyEntries(reply);
    ApiManager& ledger = Ledger();
    const bool bound = ledger.GetUserGameId() != 0;
    if (!entries.empty() && CleanEntry(entries[0], {kQuotes, kTrim}) == "invalidemail") {
        Check(m.verifyText->text == "Email does not exsit", "an unknown address says so");
        CheckUnbound();
        return;
    }
    if (entries.size() < 6) {
        Check(ledger.time_played == 12345 && !ledger.isCalledAPI,
              "a verification reply of fewer than six entries takes nothing");
        Check(m.verifyText->text == kBefore, "a short verification reply shows nothing");
        CheckUnbound();
        return;
    }
    const int id = ParseIntEntry(CleanEntry(entries[0], {kQuotes, kTrim, kOpen, kTrim}));
    const std::string address(TrimWhiteSpace(CleanEntry(entries[2], {kQuotes, kTrim})));
    const auto cash = ParseCashEntry(CleanEntry(entries[4], {kQuotes, kTrim}));
    if (bound) {
        Check(ledger.GetUserGameId() == id, "verification binds the id of entry 0");
        Check(ledger.GetEmail() == address,
              "verification stores the address of entry 2, as the server sent it");
        Check(ledger.isApiPanelCalled() && ledger.isCalledAPI, "a verified device is signed in and read");
        Check(ledger.time_played == ParseIntEntry(CleanEntry(entries[3], {kQuotes, kTrim})),
              "verification: the play seconds are entry 3");
        Check(cash && ledger.total_cash == *cash, "verification: the cash is entry 4");
        Check(ledger.cash_out == ParseIntEntry(CleanEntry(entries[5], {kQuotes, kTrim, kClose, kTrim})),
              "verification: the cash-out state is entry 5");
        const auto& notices = m.notifications->Scheduled();
        Check(notices.size() == noticesBefore + 1 &&
                  notices.back().message == "You are Verified & LogedIn Succesfully",
              "a verification confirms itself with one notification");
        CheckPanelFigures(m);
        return;
    }
    CheckUnbound();
    Check(!(id > 0 && cash), "a well-formed verification reply with an account binds the device");
}

void FuzzNotice(Menu& m, std::string_view reply, int storedId) {
    m.engine->settings().SetInt("UserGameId", storedId);
    const std::size_t noticesBefore = m.notifications->Scheduled().size();
    m.receive->FormatNotifyCredentials(reply);
    m.Settle();

    const auto entries = SplitReplyEntries(reply);
    const bool waiting = entries.size() >= 3 && CleanEntry(entries[1], {kTrim, kQuotes}) == "1";
    const auto& notices = m.notifications->Scheduled();
    const std::vector<std::string> asked = Server().Asked();
    if (!waiting) {
        Check(notices.size() == noticesBefore, "no notice, no notification");
        Check(asked.empty(), "no notice, no acknowledgement");
        return;
    }
    Check(notices.size() == noticesBefore + 1, "a waiting notice gives one notification");
    Check(notices.back().title == "Notification by " + m.engine->application.productName,
          "the notice's title");
    Check(notices.back().message == CleanEntry(entries[2], {kTrim, kQuotes, kTrim, kClose, kTrim}),
          "the notice's text is entry 2, cleaned");
    Check(notices.back().message.find('"') == std::string::npos &&
              notices.back().message.find(']') == std::string::npos,
          "the notice's text has no quotes or closing brackets left");
    Check(asked.size() == 1 && asked[0] == "GET /public/api/notify/" + std::to_string(storedId),
          "a notice shown is acknowledged for the stored account");
}

void FuzzRegistration(Menu& m, std::string reply) {
    Server().Answer(reply);
    const std::size_t noticesBefore = m.notifications->Scheduled().size();
    m.send->AddNewUser(Ledger().gameStaticId, kRegisteredEmail, 10, 0.001f, 0);
    m.Settle();

    const auto entries = SplitReplyEntries(reply);
    const std::string outcome = entries.empty() ? std::string() : CleanEntry(entries[0], {kOpen, kTrim});
    const int id = entries.size() > 1 ? ParseIntEntry(CleanEntry(entries[1], {kClose, kTrim})) : 0;
    const bool bound = Ledger().GetUserGameId() != 0;
    const std::vector<std::string> asked = Server().Asked();
    Check(!asked.empty() && asked[0] == "POST /public/api/store", "registration posts to store?");

    if (outcome == "\"UnSuccessfully\"") {
        Check(m.infoText->text == "You are Already Registered", "a taken address says so");
        CheckUnbound();
        Check(asked.size() == 1, "a taken address asks nothing more");
        return;
    }
    if (!bound) {
        CheckUnbound();
        Check(m.infoText->text != "<color=green >Succesully Registered</color>",
              "a registration not taken never says it was");
        Check(!(outcome == "\"Successfully\"" && id > 0), "a new account with an id binds the device");
        Check(asked.size() == 1, "a registration not taken asks nothing more");
        return;
    }
    Check(Ledger().GetUserGameId() == id, "registration binds the id of entry 1");
    Check(Ledger().GetEmail() == kRegisteredEmail, "registration stores the address it sent");
    Check(Ledger().isApiPanelCalled(), "a registered device is signed in");
    const auto& notices = m.notifications->Scheduled();
    Check(
        notices.size() > noticesBefore && notices[noticesBefore].message == "You are registered Succesfully",
        "a registration confirms itself with a notification");
    // The menu starts again signed in and asks for the account's notices, which this server
    // answers with the same reply.
    const std::string account = std::to_string(id);
    Check(asked.size() >= 2 && asked[1] == "GET /public/api/notification_msg/" + account,
          "the signed-in menu asks for the new account's notices");
    const bool waiting = entries.size() >= 3 && CleanEntry(entries[1], {kTrim, kQuotes}) == "1";
    if (waiting)
        Check(asked.size() == 3 && asked[2] == "GET /public/api/notify/" + account,
              "the notice is acknowledged");
    else
        Check(asked.size() == 2, "no notice, no acknowledgement");
}

void FuzzCashOut(Menu& m, std::string reply) {
    Server().Answer(reply);
    m.send->CashOutRequest(77);
    m.Settle();

    const std::vector<std::string> asked = Server().Asked();
    Check(asked.size() == 1 && asked[0] == "POST /public/api/update_cashOut/77",
          "a cash-out posts for its account");
    // The server's word may come with a line break, blanks or quotes around it.
    if (ReplyWord(reply) == "1") {
        Check(Ledger().cash_out == 2, "an accepted cash-out marks a request under way");
        Check(m.infoText->text == "You submitted your Cash Out request!", "an accepted cash-out says so");
    } else {
        Check(Ledger().cash_out == 3, "only the reply 1 marks a request under way");
    }
}

// This run's play, from the fuzzer's byte: none, under a minute, over a day, near and beyond 2^31 s.
float RunPlay(std::uint8_t choice) {
    constexpr float kPlays[] = {0.0f, 59.9f, 61.5f, 86400.5f, 2147483000.0f, 3.0e38f};
    return kPlays[choice % (sizeof kPlays / sizeof kPlays[0])];
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    Debug::SetConsoleEnabled(false);
    // The engine is kept from input to input, and the client's threads allocate on their own
    // time, so an input often ends with more allocations than frees without leaking anything;
    // the search for a leak after each such input would take most of the time. Unless asked
    // for, it is off: LeakSanitizer still searches the whole process at exit.
    static std::vector<char*> arguments(*argv, *argv + *argc);
    static char noLeakSearch[] = "-detect_leaks=0";
    const bool named = std::any_of(arguments.begin(), arguments.end(), [](const char* a) {
        return std::string_view(a).starts_with("-detect_leaks=");
    });
    if (!named) {
        arguments.insert(arguments.begin() + 1, noLeakSearch);
        arguments.push_back(nullptr);
        *argc = static_cast<int>(arguments.size()) - 1;
        *argv = arguments.data();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::uint8_t choice = data[0];
    const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
    CheckEntryRule(rest, data[1]);

    // Sign-in, verification and notices five times as often as registration and cash-out, whose
    // replies take a round trip on 127.0.0.1 (byte 0's low five bits); bit 5 shapes the reply;
    // the top two bits name the stored account of a notice, bit 6 picks cash-out.
    const int pick = choice & 0x1F;
    const int reader = pick < 10 ? 0 : pick < 20 ? 1 : pick < 30 ? 2 : (choice & 0x40) ? 4 : 3;
    const bool shaped = (choice & 0x20) != 0;
    const std::string reply = shaped ? ShapedReply(reader, rest) : std::string(rest);

    // One engine serves many inputs (a new one costs more than most readers); it is replaced now
    // and then so that the notifications it keeps stay few. Never destroyed at exit, where the
    // ledger and the log it reaches may already be gone.
    static Menu* shared = nullptr;
    static int uses = 0;
    if (!shared || ++uses > 5000) {
        delete shared;
        shared = new Menu();
        uses = 0;
    }
    Menu& menu = *shared;
    menu.Reset(RunPlay(data[1]));
    switch (reader) {
        case 0:
            FuzzSignIn(menu, reply);
            break;
        case 1:
            FuzzVerification(menu, reply);
            break;
        case 2:
            FuzzNotice(menu, reply, 1 + (choice >> 6));
            break;
        case 3:
            FuzzRegistration(menu, reply);
            break;
        default:
            FuzzCashOut(menu, reply);
            break;
    }
    return 0;
}
