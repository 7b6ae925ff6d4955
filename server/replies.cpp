// Building the reply texts of the earnings protocol.
#include "server/replies.h"

#include <nlohmann/json.hpp>

#include "server/credit_policy.h"

namespace velmora::server {

// Builds the protocol's reply texts from values the caller already has; nothing is stored between
// calls. The short replies are concatenated by hand, which fixes the order of their fields, with
// e-mail addresses and notices passed through JsonString for quoting and escaping. HistoryReply
// instead fills a JSON object and serialises it. Cash is not passed in: CashText derives it from
// seconds in the replies that carry an amount.
std::string JsonString(std::string_view text) {
    // The library's default error handler throws on bytes that are not UTF-8; with `replace` a
    // reply is still produced. Indent -1 keeps it on one line.
    return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string RegistrationReply(bool created, std::int32_t id) {
    return created ? "[\"Successfully\"," + std::to_string(id) + "]" : "[\"UnSuccessfully\",0]";
}

std::string UploadReply(std::int64_t creditedSeconds, std::int64_t playSeconds) {
    return "[\"Successfully\"," + std::to_string(creditedSeconds) + "," + std::to_string(playSeconds) + "]";
}

std::string SignInReply(std::int32_t id, std::string_view email, std::int64_t playSeconds, int cashOutState) {
    return "[" + std::to_string(id) + "," + JsonString(email) + "," + std::to_string(playSeconds) + "," +
           CashText(playSeconds) + "," + std::to_string(cashOutState) + "]";
}

std::string VerificationReply(std::int32_t id, std::int32_t gameId, std::string_view email,
                              std::int64_t playSeconds, int cashOutState) {
    return "[" + std::to_string(id) + "," + std::to_string(gameId) + "," + JsonString(email) + "," +
           std::to_string(playSeconds) + "," + CashText(playSeconds) + "," + std::to_string(cashOutState) +
           "]";
}

std::string UnknownEmailReply() {
    return "\"invalidemail\"";
}

std::string NoticeReply(std::int32_t accountId, const std::optional<std::string>& text) {
    // The flag follows the presence of a text, not its length: an empty notice still gives 1.
    if (!text) return "[" + std::to_string(accountId) + ",0,\"\"]";
    return "[" + std::to_string(accountId) + ",1," + JsonString(*text) + "]";
}

std::string CodeSentReply() {
    return "\"codesent\"";
}

std::string EmailNotProvedReply() {
    return "\"confirmemail\"";
}

std::string HistoryReply(std::int64_t playSeconds, std::int64_t balanceSeconds,
                         std::optional<std::int64_t> secondsToMinimum,
                         const std::vector<HistoryUpload>& uploads,
                         const std::vector<HistoryCashOut>& cashOuts) {
    // nlohmann::json keeps object keys sorted, so the text starts with "balance" whatever the
    // order here. Setting null and empty arrays up front keeps the keys present even when there is
    // nothing to report.
    nlohmann::json reply{{"play_seconds", playSeconds},         {"balance_seconds", balanceSeconds},
                         {"balance", CashText(balanceSeconds)}, {"seconds_to_minimum", nullptr},
                         {"uploads", nlohmann::json::array()},  {"cash_outs", nlohmann::json::array()}};
    if (secondsToMinimum) reply["seconds_to_minimum"] = *secondsToMinimum;
    for (const auto& upload : uploads) {
        reply["uploads"].push_back({{"at_ms", upload.atMs},
                                    {"claimed_seconds", upload.claimedSeconds},
                                    {"credited_seconds", upload.creditedSeconds},
                                    {"reason", upload.reason}});
    }
    for (const auto& cashOut : cashOuts) {
        // The presence of settledAtMs decides both `state` and `settled_at_ms`, so they cannot
        // disagree; a time of 0 still means paid. Entries keep the order of the vector, so the
        // caller must pass them newest first.
        nlohmann::json entry{{"requested_at_ms", cashOut.requestedAtMs},
                             {"amount", CashText(cashOut.seconds)},
                             {"state", cashOut.settledAtMs ? "paid" : "pending"},
                             {"settled_at_ms", nullptr}};
        if (cashOut.settledAtMs) entry["settled_at_ms"] = *cashOut.settledAtMs;
        reply["cash_outs"].push_back(std::move(entry));
    }
    return reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string YesNoReply(bool yes) {
    return yes ? "1" : "0";
}

}  // namespace velmora::server
