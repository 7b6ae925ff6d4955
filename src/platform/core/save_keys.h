// The save format: every key the game keeps in the settings store, with its type and meaning.
// Absent keys read 0 (or empty). The names are the game's own, spelling included; saved games and
// the earnings account depend on them, so a key is never renamed.
#pragma once

#include <string>
#include <string_view>

namespace velmora::save {

// Progress and purchases.
inline constexpr std::string_view kLevels = "Levels";          // int: the selected mission, 1 to 20
inline constexpr std::string_view kCoin = "Coin";              // int: the player's coins
inline constexpr std::string_view kEquipeItem = "EquipeItem";  // int: weapon number of the chosen weapon
inline constexpr std::string_view kUnlock = "Unlock";          // int: the last mission completed
inline constexpr std::string_view kUnlockStatus =
    "UnlockStatus";  // int: the highest mission completed, as the mission select knows it
inline constexpr std::string_view kMission =
    "mission";  // int: completion bonus added to every payout (200 after the first win)
inline constexpr std::string_view kSecore =
    "Secore";  // int: finish-zone score, +200 a completion through the finish zone
inline constexpr std::string_view kChk = "chk";  // int: non-zero skips the finish zone's completion display
inline constexpr std::string_view kHealth = "Health";  // int: health kits held
// int: 1 when the weapon at that shop index is owned ("Gun0", "Gun1", ...).
inline std::string Gun(int shopIndex) {
    return "Gun" + std::to_string(shopIndex);
}

// Stars and best times, per mission (1 to 20). Absent reads 0: a store from before stars has none.
inline std::string Stars(int mission) {  // int: the most stars a win of the mission earned, 0 to 3
    return "Stars" + std::to_string(mission);
}
inline std::string BestTime(int mission) {  // float: the fastest win of the mission, seconds; 0 never won
    return "BestTime" + std::to_string(mission);
}

// The daily reward.
inline constexpr std::string_view kDailyClaimDate =
    "DailyClaimDate";  // string: the device's local date of the last claim, "YYYY-MM-DD"; empty never
inline constexpr std::string_view kDailyStreak =
    "DailyStreak";  // int: the calendar day (1 to 7) the last claim paid

// The cloud save: the copy of the progress the account keeps on the earnings server.
inline constexpr std::string_view kProgressDevice =
    "progress.device";  // string: this device's name in the ids of its coin events (random hex)
inline constexpr std::string_view kProgressSequence =
    "progress.sequence";  // int: the number of the device's last coin event
inline constexpr std::string_view kProgressPending =
    "progress.pending";  // string: JSON list of the coin events the server has not taken yet
inline constexpr std::string_view kProgressVersion =
    "progress.version";  // int: the version of the account's copy this device last took
inline constexpr std::string_view kProgressLinked =
    "progress.linked";  // int: the account whose copy this device keeps in step; 0 none

// The earnings account and its ledger.
inline constexpr std::string_view kUserGameId =
    "UserGameId";                                    // int: account id on the earnings server; 0 when unbound
inline constexpr std::string_view kEmail = "Email";  // string: the account's e-mail address
inline constexpr std::string_view kPanelCalled =
    "PanelCalled";  // int: above 0 while an account is signed in here
inline constexpr std::string_view kTimePlayed = "timePlayed";  // int: seconds of play counted on this device
inline constexpr std::string_view kServerTime = "serverTime";  // int: seconds of play the server has credited
inline constexpr std::string_view kGameCash = "gamecash";  // float: dollars already converted from play time
inline constexpr std::string_view kCashOut = "cashOut";    // int: ledger counter, kept with the account
inline constexpr std::string_view kOnlineDataCAlled =
    "OnlineDataCAlled";  // int: ledger counter, kept with the account
inline constexpr std::string_view kDeviceToken =
    "deviceToken";  // string: the account's secret for this device; never logged or shown
inline constexpr std::string_view kEmailConfirmed =
    "emailConfirmed";  // int: 1 once the address was proved with a mailed code

// Leaderboard scores of the local games service: this prefix + the leaderboard id; a string of
// decimal integers separated by commas, best first.
inline constexpr std::string_view kLeaderboardPrefix = "GamesServices.Leaderboard.";

// The player's settings panel.
inline constexpr std::string_view kLookSensitivity =
    "settings.lookSensitivity";  // float: times the look axes, 0.2 to 3
inline constexpr std::string_view kAimSensitivity =
    "settings.aimSensitivity";                                          // float: the same while aiming
inline constexpr std::string_view kInvertLook = "settings.invertLook";  // int: 1 inverts the vertical look
inline constexpr std::string_view kAutoFire =
    "settings.autoFire";  // int: 1 fires by itself while the sights are on an enemy
inline constexpr std::string_view kLeftHanded = "settings.leftHanded";  // int: 1 mirrors the touch controls
inline constexpr std::string_view kControlOpacity =
    "settings.controlOpacity";  // float: opacity of the touch controls, 0.2 to 1
inline constexpr std::string_view kSoundVolume =
    "settings.soundVolume";  // float: 0 to 1, on top of the game's own volume
inline constexpr std::string_view kGraphicsQuality =
    "settings.graphicsQuality";                                 // int: 0 low, 1 medium, 2 high
inline constexpr std::string_view kFpsCap = "settings.fpsCap";  // int: 30 or 60 frames a second
// Keyboard, mouse, gamepad and music.
inline constexpr std::string_view kMouseHintSeen =
    "settings.mouseHintSeen";  // int: 1 once the view has held the mouse
inline constexpr std::string_view kMusicVolume =
    "settings.musicVolume";  // float: 0 to 1, the music's own volume
inline constexpr std::string_view kPadSensitivity =
    "settings.padSensitivity";  // float: gamepad look, times the look axes, 0.2 to 3
inline constexpr std::string_view kPadInvert =
    "settings.padInvert";  // int: 1 inverts the gamepad's vertical look
inline constexpr std::string_view kAimHold =
    "settings.aimHold";  // int: 1 aims while AIM is held, 0 each tap toggles
inline constexpr std::string_view kSecondFire =
    "settings.secondFire";  // int: 1 adds a FIRE button on the stick's side
inline constexpr std::string_view kLookCurve = "settings.lookCurve";  // int: 0 linear, 1 accelerated look
inline constexpr std::string_view kScreenDpi =
    "settings.screenDpi";  // float: the screen's density as the player gives it; 0 the display's
inline constexpr std::string_view kTouchLayout =
    "settings.touchLayout";  // string: the layout editor's moves, sizes and fades of the controls

}  // namespace velmora::save
