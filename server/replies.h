// The reply texts of the earnings protocol. The game does not parse them as JSON: it cuts each at
// its commas and cleans the pieces of quotes, brackets and blanks, so every figure here stands
// alone between two commas and every text is one JSON string.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::server {

// The cash-out state the sign-in and verification replies carry: 0 when no request waits, 2 while
// one waits for the operator (the value the game itself records when a request is accepted).
inline constexpr int kCashOutNone = 0;
inline constexpr int kCashOutPending = 2;

// ["Successfully",<id>] for a new account, ["UnSuccessfully",0] for an address already registered.
std::string RegistrationReply(bool created, std::int32_t id);

// ["Successfully",<seconds credited>,<play seconds now>]; the game only logs it.
std::string UploadReply(std::int64_t creditedSeconds, std::int64_t playSeconds);

// [<id>,"<email>",<play seconds>,<cash>,<cash-out state>]
std::string SignInReply(std::int32_t id, std::string_view email, std::int64_t playSeconds, int cashOutState);

// [<id>,<game id>,"<email>",<play seconds>,<cash>,<cash-out state>]
std::string VerificationReply(std::int32_t id, std::int32_t gameId, std::string_view email,
                              std::int64_t playSeconds, int cashOutState);

// "invalidemail" (with its quotes): no account has the address.
std::string UnknownEmailReply();

// [<account id>,1,"<text>"] while a notice waits, [<account id>,0,""] when none does.
std::string NoticeReply(std::int32_t accountId, const std::optional<std::string>& text);

// "codesent" (with its quotes): a code went to the registered address.
std::string CodeSentReply();

// "confirmemail" (with its quotes): a cash-out of an account whose address is not proved yet.
std::string EmailNotProvedReply();

// An account's ledger as one JSON object, for the game's history page:
// {"play_seconds","balance_seconds","balance","seconds_to_minimum" (null at no pace),
//  "uploads":[{"at_ms","claimed_seconds","credited_seconds","reason"}] newest first,
//  "cash_outs":[{"requested_at_ms","amount","state" ("pending"/"paid"),"settled_at_ms"}] newest first}
struct HistoryUpload {
    std::int64_t atMs = 0;
    std::int64_t claimedSeconds = 0;
    std::int64_t creditedSeconds = 0;
    std::string reason;
};
struct HistoryCashOut {
    std::int64_t requestedAtMs = 0;
    std::int64_t seconds = 0;
    std::optional<std::int64_t> settledAtMs;
};
std::string HistoryReply(std::int64_t playSeconds, std::int64_t balanceSeconds,
                         std::optional<std::int64_t> secondsToMinimum,
                         const std::vector<HistoryUpload>& uploads,
                         const std::vector<HistoryCashOut>& cashOuts);

// "1" and "0": a yes-or-no answer (cash-out accepted, notice acknowledged).
std::string YesNoReply(bool yes);

// `text` as one JSON string literal, quotes included; bytes that are not UTF-8 become U+FFFD.
std::string JsonString(std::string_view text);

}  // namespace velmora::server
