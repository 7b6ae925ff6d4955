// The earnings ledger: account binding, play-time and cash rules, e-mail checks, notifications.
#include "earnings/api_manager.h"

#include "platform/http/http_form.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <regex>
#include <utility>

#include "earnings/reply_entries.h"
#include "platform/core/config.h"
#include "platform/core/config_keys.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/process_statics.h"
#include "platform/core/save_keys.h"
#include "platform/sdk/local_notifications.h"

namespace velmora::Apis {

namespace {

// Keeps the player's earnings account: it counts play seconds, turns them into dollars, saves
// account values and schedules local notifications. Two kinds of state meet here: fields that live
// as long as the single instance, and saved values fetched through Store() from whichever engine
// is current. The clock, the converted cash and the score start from GetTotalseconds(), which
// joins the server's figure in time_played with the part of gameRunningTime not yet in it. Once a
// reply has replaced time_played, ServerTimeTaken() has to run, or play that was already uploaded
// would be counted twice.
constexpr int kIntMax = std::numeric_limits<int32_t>::max();
constexpr int kIntMin = std::numeric_limits<int32_t>::min();

// Stored keys of the ledger.
constexpr std::string_view kUserGameIdKey = save::kUserGameId;
constexpr std::string_view kEmailKey = save::kEmail;
constexpr std::string_view kPanelCalledKey = save::kPanelCalled;
constexpr std::string_view kTimePlayedKey = save::kTimePlayed;
constexpr std::string_view kServerTimeKey = save::kServerTime;
constexpr std::string_view kGameCashKey = save::kGameCash;
constexpr std::string_view kCashOutKey = save::kCashOut;
constexpr std::string_view kOnlineDataCalledKey = save::kOnlineDataCAlled;
constexpr std::string_view kDeviceTokenKey = save::kDeviceToken;
constexpr std::string_view kEmailConfirmedKey = save::kEmailConfirmed;

// Sums of play seconds are kept within 32 bits: a server that reports a huge figure must not
// wrap the player's total round to a negative one.
int ClampedSum(int64_t a, int64_t b) {
    // The addition is done in 64 bits, so two 32-bit addends cannot overflow before the clamp:
    // 2147483000 + 1000 gives 2147483647.
    return static_cast<int>(std::clamp<int64_t>(a + b, kIntMin, kIntMax));
}

std::string ConfiguredServerAddress() {
    Engine* engine = Engine::Current();
    Config* config = engine ? engine->Get<Config>() : nullptr;
    if (!config) return std::string(ApiManager::kDefaultEarningsUrl);
    std::string address(
        TrimWhiteSpace(config->GetString(config::kEarningsUrl, ApiManager::kDefaultEarningsUrl)));
    if (address.empty()) {
        Debug::LogWarning("earnings_url is empty; using " + std::string(ApiManager::kDefaultEarningsUrl));
        return std::string(ApiManager::kDefaultEarningsUrl);
    }
    return address;
}

void ScheduleNotification(NotificationParams params) {
    Engine* engine = Engine::Current();
    LocalNotifications* notifications = engine ? engine->Get<LocalNotifications>() : nullptr;
    if (!notifications) {
        Debug::Log("Local notifications are not available; not scheduled: " + params.title);
        return;
    }
    // Any id the package may hand out, so that two notifications never share one.
    params.id = engine->random.Range(0, kIntMax);
    notifications->Schedule(params);
}

}  // namespace

std::unique_ptr<ApiManager>& ApiManager::Slot() {
    // A function-local static is built on the first call, so the slot is usable even when another
    // static initializer reaches it before this file's own statics are ready.
    static std::unique_ptr<ApiManager> instance;
    return instance;
}

ApiManager& ApiManager::Instance() {
    auto& slot = Slot();
    // The constructor is private, which rules out std::make_unique here.
    if (!slot) slot.reset(new ApiManager());
    return *slot;
}

void ApiManager::ResetForTests() {
    // References obtained earlier from Instance() dangle after this, so callers must fetch the
    // ledger again.
    Slot().reset();
}
// The constant exists only so that the registration runs during static initialization; nothing
// reads its value.
[[maybe_unused]] const bool kStaticsRegistered =
    ProcessStatics::Register("Apis::ApiManager", &ApiManager::ResetForTests);

ApiManager::ApiManager() {
    // The setting is read once, here. A later change of earnings_url reaches these addresses only
    // through a new instance.
    std::string base = ApiBaseAddress(ConfiguredServerAddress());
    SendDatabaseUrl = base;
    RecieveDatabaseUrl = base;
    CashOutRequesbaseUrl = base + "update_cashOut/";
    UpdateTimecashbaseUrl = base;
    ConfirmUrl = base + "confirm?";
    HistoryUrl = base + "history/";
}

std::string ApiManager::ApiBaseAddress(std::string_view serverAddress) {
    serverAddress = TrimWhiteSpace(serverAddress);
    while (serverAddress.ends_with('/')) serverAddress.remove_suffix(1);
    return std::string(serverAddress) + "/public/api/";
}

std::map<std::string, std::string> ApiManager::DefaultFormHeaders() {
    return {{"Content-Type", "application/json"}};
}

HttpHeaders ApiManager::JsonPostHeaders() {
    HttpHeaders headers = HttpForm{}.headers();
    headers["Content-Type"] = "application/json";
    headers["Accept"] = "application/json";
    return headers;
}

SettingsStore* ApiManager::Store() const {
    Engine* engine = Engine::Current();
    if (!engine) {
        Debug::LogError("ApiManager: no engine is running, so the stored account settings cannot be reached");
        return nullptr;
    }
    return &engine->settings();
}

// Play time and cash.

int ApiManager::WholeSeconds(float seconds) {
    // Written as a negated comparison so that NaN, which fails every comparison, also lands here.
    if (!(seconds > 0)) return 0;
    // The bound is 2^31, which a float holds exactly, while INT32_MAX itself does not fit in one.
    // Casting a value at or above it would be undefined behaviour.
    if (seconds >= 2147483648.0f) return kIntMax;
    return static_cast<int>(seconds);
}

float ApiManager::CashOfSeconds(int seconds) {
    // An hour of play, 3600 seconds, gives 3.6 and then 0.06 dollars. Reordering the operations
    // can change the last bits of the float.
    return static_cast<float>(seconds) * 0.001f / 60.0f;
}

int64_t ApiManager::EarningsScore(float cash) {
    // Beyond this many dollars the score would not fit in 64 bits; it stays at the largest one.
    constexpr int64_t kMostDollars = std::numeric_limits<int64_t>::max() / 1000;
    if (std::isnan(cash)) return 0;
    // Truncation comes before the multiplication, so cents never reach the score: 2.75 gives 2000
    // and -2.75 gives -2000.
    double dollars = std::trunc(static_cast<double>(cash));
    if (dollars >= static_cast<double>(kMostDollars)) return kMostDollars * 1000;
    if (dollars <= -static_cast<double>(kMostDollars)) return -kMostDollars * 1000;
    return static_cast<int64_t>(dollars) * 1000;
}

int ApiManager::GetTotalseconds() const {
    // Only run seconds the server's figure lacks are added. With time_played 160, 100 seconds run
    // and 60 of them already held, the total is 160 + 40 = 200. The inner maximum keeps a held
    // count above the run's seconds from lowering the total.
    const int unsentRunSeconds = std::max(0, WholeSeconds(gameRunningTime) - runSecondsInServerTime);
    return std::max(0, ClampedSum(time_played, unsentRunSeconds));
}

void ApiManager::ServerTimeTaken(int previousServerSeconds) {
    // Call this after time_played has been overwritten, since the growth is the new figure minus
    // the old one. If it went from 100 to 160 with 90 seconds sent and none held, 60 become held
    // and 30 remain to be counted.
    const int64_t grown = int64_t{time_played} - previousServerSeconds;
    const int notYetHeld = std::max(0, sentRunSeconds - runSecondsInServerTime);
    // The clamp ignores a server figure that shrank and never credits more than was sent, so
    // growth from play elsewhere cannot swallow this run's unsent seconds.
    runSecondsInServerTime += static_cast<int>(std::clamp<int64_t>(grown, 0, notYetHeld));
}

float ApiManager::GetCashConverted() const {
    return CashOfSeconds(GetTotalseconds());
}

int ApiManager::GetHours() const {
    // The three clock parts come from one total: 90061 seconds gives 1 hour, 1 minute and 1
    // second, the full day being dropped by the remainder.
    return (GetTotalseconds() / 3600) % 24;
}

int ApiManager::GetMints() const {
    return (GetTotalseconds() / 60) % 60;
}

int ApiManager::GetSeconds() const {
    return GetTotalseconds() % 60;
}

int64_t ApiManager::GetEarningsScore() const {
    return EarningsScore(GetCashConverted());
}

std::string ApiManager::EarningsLine() const {
    // The qualifier is needed because the member's name hides the free function of the same name.
    return Apis::EarningsLine(GetCashConverted());
}

float ApiManager::GetCash() {
    float storedCash = 0;
    if (SettingsStore* store = Store()) storedCash = store->GetFloat(kGameCashKey);
    int seconds = DataSendTimeOnline();
    return storedCash + static_cast<float>(seconds) * 0.001f;
}

int ApiManager::DataSendTimeOnline() {
    // The sum starts from the saved server time, not from the value it overwrites, so repeated
    // calls do not pile up: with 1000 saved, calls at 30 and 40 run seconds store 1030 and then
    // 1040.
    int total = ClampedSum(GetTimeOnline(), WholeSeconds(gameRunningTime));
    SetGametimeOfflineNew(total);
    return total;
}

int ApiManager::DataSendTimeOffline() {
    int total = ClampedSum(GetGametimeOffline(), WholeSeconds(gameRunningTime));
    SetGametimeOfflineNew(total);
    return total;
}

void ApiManager::SetGametimeOffline(int time) {
    SetGametimeOfflineNew(ClampedSum(GetGametimeOffline(), time));
}

int ApiManager::ShowTimePlayed_Cash() {
    int whole = WholeSeconds(gameRunningTime);
    time_played = ClampedSum(time_played, (whole / 60) % 60);
    SetGametimeOffline(whole);
    return time_played;
}

// Stored settings.

void ApiManager::SetGametimeOfflineNew(int time) {
    if (SettingsStore* store = Store()) store->SetInt(kTimePlayedKey, time);
}

int ApiManager::GetGametimeOffline() const {
    SettingsStore* store = Store();
    return store ? store->GetInt(kTimePlayedKey) : 0;
}

void ApiManager::SetTimeOnline(int time) {
    if (SettingsStore* store = Store()) store->SetInt(kServerTimeKey, time);
}

int ApiManager::GetTimeOnline() const {
    SettingsStore* store = Store();
    return store ? store->GetInt(kServerTimeKey) : 0;
}

void ApiManager::SetUserGameId(int id) {
    if (SettingsStore* store = Store()) store->SetInt(kUserGameIdKey, id);
}

int ApiManager::GetUserGameId() const {
    SettingsStore* store = Store();
    return store ? store->GetInt(kUserGameIdKey) : 0;
}

void ApiManager::SetEmail(std::string_view address) {
    if (SettingsStore* store = Store()) store->SetString(kEmailKey, address);
}

std::string ApiManager::GetEmail() const {
    SettingsStore* store = Store();
    return store ? store->GetString(kEmailKey) : std::string();
}

void ApiManager::SetDeviceToken(std::string_view token) {
    if (SettingsStore* store = Store()) store->SetString(kDeviceTokenKey, token);
}

bool ApiManager::HasDeviceToken() const {
    SettingsStore* store = Store();
    // An empty token counts as none, so storing an empty string is enough to make the device
    // tokenless.
    return store && !store->GetString(kDeviceTokenKey).empty();
}

HttpHeaders ApiManager::WithDeviceToken(HttpHeaders base) const {
    SettingsStore* store = Store();
    const std::string token = store ? store->GetString(kDeviceTokenKey) : std::string();
    // Assigning through the index replaces an Authorization entry already in `base`; without a
    // token, such an entry is passed on unchanged.
    if (!token.empty()) base["Authorization"] = "Bearer " + token;
    return base;
}

void ApiManager::SetEmailConfirmed(bool confirmed) {
    if (SettingsStore* store = Store()) store->SetInt(kEmailConfirmedKey, confirmed ? 1 : 0);
}

bool ApiManager::IsEmailConfirmed() const {
    SettingsStore* store = Store();
    return store && store->GetInt(kEmailConfirmedKey) != 0;
}

void ApiManager::SetApiPanelCalled(int val) {
    if (SettingsStore* store = Store()) store->SetInt(kPanelCalledKey, val);
}

bool ApiManager::isApiPanelCalled() const {
    SettingsStore* store = Store();
    // Zero, a missing value and negative numbers all read as not called.
    return store && store->GetInt(kPanelCalledKey) > 0;
}

void ApiManager::SetCash(float cash) {
    if (SettingsStore* store = Store()) store->SetFloat(kGameCashKey, cash);
}

void ApiManager::SetCashOut(int cash) {
    if (SettingsStore* store = Store()) store->SetInt(kCashOutKey, cash);
}

int ApiManager::GetCashOut() const {
    SettingsStore* store = Store();
    return store ? store->GetInt(kCashOutKey) : 0;
}

void ApiManager::SetOnlineDataCAlled() {
    // The flag is only ever raised here; no method of the ledger lowers it.
    if (SettingsStore* store = Store()) store->SetInt(kOnlineDataCalledKey, 1);
}

int ApiManager::GetOnlineDataCAlled() const {
    SettingsStore* store = Store();
    return store ? store->GetInt(kOnlineDataCalledKey) : 0;
}

// Checks.

bool ApiManager::isInternetAvailable() const {
    Engine* engine = Engine::Current();
    return engine && engine->application.internetReachability != NetworkReachability::NotReachable;
}

bool ApiManager::isEmailInputNull(std::string_view text) {
    return TrimWhiteSpace(text).empty();
}

bool ApiManager::IsValid(std::string_view emailaddress) {
    // The matcher recurses once per character, so a pasted block of text would overflow the
    // stack; no deliverable address is longer than this anyway.
    if (emailaddress.empty() || emailaddress.size() > kMaximumEmailLength) return false;
    static const std::regex pattern(
        R"(^([a-zA-Z0-9_\-\.]+)@((\[[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}\.)|(([a-zA-Z0-9\-]+\.)+))([a-zA-Z]{2,4}|[0-9]{1,3})(\]?)$)");
    return std::regex_match(emailaddress.begin(), emailaddress.end(), pattern);
}

int ApiManager::ConvertToInt(std::string_view value) {
    return ParseIntEntry(value);
}

// Notifications.

void ApiManager::CustomeNotification(double delay, std::string tittle, std::string message) {
    NotificationParams params;
    // A negative, infinite or NaN delay becomes zero, so the scheduler gets a finite, non-negative
    // number.
    params.delaySeconds = std::isfinite(delay) && delay > 0 ? delay : 0.0;
    params.title = std::move(tittle);
    params.message = std::move(message);
    params.ticker = "Ticker";
    params.sound = true;
    params.vibrate = true;
    params.light = true;
    params.smallIcon = NotificationIcon::GameController;
    params.smallIconColor = Color{0, 0, 0, 0};
    params.largeIcon = "app_icon";
    params.style = NotificationStyle::Plain;
    ScheduleNotification(std::move(params));
}

void ApiManager::ScheduleSimple() {
    NotificationParams params;
    params.delaySeconds = 5;
    params.title = "Simple notification";
    params.message = "Customize icon and color";
    params.smallIcon = NotificationIcon::Bell;
    params.smallIconColor = Color{1, 0.3f, 0.15f, 1};
    params.style = NotificationStyle::Plain;
    ScheduleNotification(std::move(params));
}

void ApiManager::ScheduleNormal() {
    NotificationParams params;
    params.delaySeconds = 5;
    params.title = "Notification";
    params.message = "Notification with app icon";
    params.smallIcon = NotificationIcon::Message;
    params.smallIconColor = Color{0, 0.6f, 1, 1};
    params.style = NotificationStyle::WithAppIcon;
    ScheduleNotification(std::move(params));
}

void ApiManager::CancelAll() {
    Engine* engine = Engine::Current();
    LocalNotifications* notifications = engine ? engine->Get<LocalNotifications>() : nullptr;
    if (!notifications) {
        Debug::Log("Local notifications are not available; nothing to cancel");
        return;
    }
    notifications->CancelAll();
}

// Conversions.

int ApiManager::converScondsTOMints(int seconds) {
    // Yields the minutes shown on a clock, not the total: 3725 seconds is 62 minutes and gives 2.
    return (seconds / 60) % 60;
}

int ApiManager::converMintsToHours(int minutes) {
    return (minutes / 60) % 24;
}

int ApiManager::converScondsToHours(int seconds) {
    return (seconds / 3600) % 24;
}

int ApiManager::convertHoursToDays(int seconds) {
    // The argument is in seconds, whatever the name suggests: 200000 gives 2 days.
    return seconds / 86400;
}

int ApiManager::ConvertToSeconds(int time) {
    // Gives the seconds left over after whole minutes, so 3725 gives 5.
    return time % 60;
}

// Formatting.

std::string FormatF3(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    // A float times 1000 is exact in a double (24 + 10 bits), so this rounds the true value and
    // a half goes away from zero, as a player reading a money figure expects.
    double thousandths = std::round(static_cast<double>(value) * 1000.0);
    // Tiny values, and negative ones that round to minus zero, leave here, so "-0.000" is never
    // shown.
    if (thousandths == 0) return "0.000";
    char digits[64];
    // Padding to four digits guarantees one digit before the point: 0.0625 rounds to 63, prints as
    // "0063" and becomes "0.063". The sign is left out because it would take up one of the four
    // places; it is put back at the end. Even the largest float needs only 42 digits, which fit
    // the buffer.
    int length = std::snprintf(digits, sizeof digits, "%04.0f", std::fabs(thousandths));
    std::string text(digits, static_cast<std::size_t>(std::max(length, 0)));
    text.insert(text.size() - 3, ".");
    if (thousandths < 0) text.insert(0, "-");
    return text;
}

std::string EarningsLine(float cash) {
    return "Your Earning $:" + FormatF3(cash);
}

}  // namespace velmora::Apis
