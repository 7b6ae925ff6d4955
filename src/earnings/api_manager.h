// The earnings ledger: the process-wide record of the player's earnings account and its rules.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace velmora {
class SettingsStore;
using HttpHeaders = std::map<std::string, std::string>;
}  // namespace velmora

namespace velmora::Apis {

// One instance for the whole process, created on first use and never replaced, so the play time
// of one mission is still there in the next scene. Everything runs on the main thread.
// Stored values go to the settings store of the engine that is current at each call (tests make
// a new engine each); without one, reads give their defaults and writes are dropped with a log
// line.
class ApiManager {
  public:
    // The server used when the deployment names none (`earnings_url`).
    static constexpr std::string_view kDefaultEarningsUrl = "http://127.0.0.1:8088";

    // The ledger, created on first use with the initial values below; the base addresses come from
    // the `earnings_url` setting of the engine's Config service at that moment.
    static ApiManager& Instance();
    // Drops the instance, so that the next Instance() starts afresh (test fixtures).
    static void ResetForTests();

    // The API base of a server address: the address without trailing slashes, then "/public/api/".
    static std::string ApiBaseAddress(std::string_view serverAddress);

    // The header set of a fresh JSON request; the request components copy it into `headers` and
    // then set their own entries.
    static std::map<std::string, std::string> DefaultFormHeaders();
    // The header set every JSON POST of the account is sent with: a fresh form's set with
    // "Content-Type" and "Accept" both "application/json" (the device token is added apart).
    static HttpHeaders JsonPostHeaders();

    // Fields, read and written directly by the level loop, the requests and the reply readers.
    std::string SendDatabaseUrl;        // base of the registration request
    std::string RecieveDatabaseUrl;     // base of sign-in, verification and notices
    std::string CashOutRequesbaseUrl;   // API base + "update_cashOut/"
    std::string UpdateTimecashbaseUrl;  // base of the earnings upload
    std::string ConfirmUrl;             // API base + "confirm?": the mailed code typed back
    std::string HistoryUrl;             // API base + "history/": the account's ledger
    int32_t gameStaticId = 2;           // this game's number on the earnings server
    bool allowQuitting = false;
    bool isCalledAPI = false;     // a sign-in or verification reply has been taken in this run
    bool isGameStartted = false;  // a mission is being played; gates gameRunningTime
    int32_t game_id = 0;
    std::string email;
    int32_t time_played = 0;    // seconds held by the server at the last sign-in
    float total_cash = 0;       // dollars reported at the last sign-in; nothing reads it
    int32_t cash_out = 0;       // above 0: a cash-out request is being processed
    float gameRunningTime = 0;  // seconds of mission play in this process run; never reset
    // Whole seconds of this run's play carried by the uploads sent so far, whether or not their
    // answers came back (the server may have stored an upload whose answer was lost), and how
    // many of them time_played already holds, so that a sign-in after an upload counts the run's
    // play neither twice nor not at all.
    int sentRunSeconds = 0;
    int runSecondsInServerTime = 0;

    // Total play seconds: time_played plus the whole seconds of gameRunningTime that time_played
    // does not already hold, kept within 0 .. INT32_MAX.
    int GetTotalseconds() const;
    // Dollars of the total play seconds: $0.001 per minute, in single precision.
    float GetCashConverted() const;
    // The clock display of the total play seconds; whole days are not shown.
    int GetHours() const;
    int GetMints() const;
    int GetSeconds() const;
    // Whole seconds of this run's play (the part of gameRunningTime an upload carries).
    int RunSeconds() const { return WholeSeconds(gameRunningTime); }
    // An upload carrying `runSeconds` of this run's play is on its way to the server.
    void UploadSent(int runSeconds) { sentRunSeconds = std::max(sentRunSeconds, runSeconds); }
    // A sign-in or verification reply replaced time_played, which was `previousServerSeconds`:
    // as much of the run's sent play as the server's figure grew by is now held by it.
    void ServerTimeTaken(int previousServerSeconds);

    // The score posted to the leaderboard: the converted cash cut to whole dollars, times 1000.
    int64_t GetEarningsScore() const;
    // "Your Earning $:" and the converted cash with three decimals.
    std::string EarningsLine() const;

    // The cash-out balance tested against the $10 minimum: "gamecash" plus $0.001 per second of
    // "serverTime" and of this run's play. Stores "timePlayed" as a side effect.
    float GetCash();
    // "serverTime" plus the whole seconds of this run's play; stored under "timePlayed".
    int DataSendTimeOnline();
    // "timePlayed" plus the whole seconds of this run's play; stored under "timePlayed".
    int DataSendTimeOffline();
    // Adds `time` seconds to "timePlayed".
    void SetGametimeOffline(int time);
    void SetGametimeOfflineNew(int time);
    int GetGametimeOffline() const;
    void SetTimeOnline(int time);
    int GetTimeOnline() const;
    void SetUserGameId(int id);
    int GetUserGameId() const;
    void SetEmail(std::string_view email);
    std::string GetEmail() const;
    // The secret the server gave this device for its account. Kept in the settings store only:
    // never logged, never shown.
    void SetDeviceToken(std::string_view token);
    bool HasDeviceToken() const;
    // `base` with "Authorization: Bearer <token>" when the device holds a token.
    HttpHeaders WithDeviceToken(HttpHeaders base = {}) const;
    // The account's address was proved with a mailed code on this device.
    void SetEmailConfirmed(bool confirmed);
    bool IsEmailConfirmed() const;
    void SetApiPanelCalled(int val);
    bool isApiPanelCalled() const;
    void SetCash(float cash);
    void SetCashOut(int cash);
    int GetCashOut() const;
    void SetOnlineDataCAlled();
    int GetOnlineDataCAlled() const;

    // False only when the platform reports the network as not reachable (or no engine runs);
    // sends nothing, so a dead server still counts as available.
    bool isInternetAvailable() const;
    // True when `text` is empty once trimmed of white space at both ends.
    static bool isEmailInputNull(std::string_view text);
    // True when the whole address matches the account e-mail pattern; addresses longer than
    // kMaximumEmailLength are refused before matching.
    static bool IsValid(std::string_view emailaddress);
    static constexpr std::size_t kMaximumEmailLength = 254;
    // The decimal integer in `value` (sign and surrounding blanks allowed), else 0.
    static int ConvertToInt(std::string_view value);

    // A local notification `delay` seconds from now with the game's icons.
    void CustomeNotification(double delay, std::string tittle, std::string message);
    void ScheduleSimple();
    void ScheduleNormal();
    void CancelAll();

    // Time conversions with integer division; they serve no screen.
    static int converScondsTOMints(int seconds);
    static int converMintsToHours(int minutes);
    static int converScondsToHours(int seconds);
    static int convertHoursToDays(int seconds);
    static int ConvertToSeconds(int time);
    // Adds the minutes part of this run's play to time_played and this run's seconds to the
    // offline counter; returns the new time_played.
    int ShowTimePlayed_Cash();

    // Dollars of `seconds` of play: float(seconds) * 0.001 / 60, in that order.
    static float CashOfSeconds(int seconds);
    // `cash` cut toward zero to whole dollars, times 1000.
    static int64_t EarningsScore(float cash);
    // Whole seconds of a play-time float, the fraction dropped; 0 for negative values or NaN.
    static int WholeSeconds(float seconds);

  private:
    ApiManager();
    SettingsStore* Store() const;

    static std::unique_ptr<ApiManager>& Slot();
};

// `value` in fixed point with exactly three decimals, halves rounded away from zero
// (0.0625 gives "0.063"); the cash format of every panel.
std::string FormatF3(float value);

// The earnings line of the panels: "Your Earning $:" followed by FormatF3(cash).
std::string EarningsLine(float cash);

}  // namespace velmora::Apis
