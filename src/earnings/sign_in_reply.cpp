// Reading the sign-in reply into the ledger.
#include "earnings/sign_in_reply.h"

#include <charconv>

#include "platform/core/std_compat.h"

#include "earnings/api_manager.h"
#include "earnings/reply_entries.h"
#include "platform/core/log.h"

namespace velmora::Apis {
namespace {

std::string FloatText(float value) {
    char buffer[32];
    auto [end, ec] = compat::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string("?");
}

}  // namespace

bool TakeSignInReply(std::string_view reply, SignInReply& read) {
    using Steps = std::initializer_list<CleanStep>;
    constexpr CleanStep kQuotes = CleanStep::RemoveQuotes, kTrim = CleanStep::Trim,
                        kClose = CleanStep::RemoveCloseBracket;
    read.entries = SplitReplyEntries(reply);
    // Entry 0 (the account id) is not read: the device already knows which account it asked for.
    auto e1 = CleanedEntry(read.entries, 1, Steps{kQuotes, kTrim});
    if (!e1) return false;
    read.email = *e1;
    auto e2 = CleanedEntry(read.entries, 2, Steps{kQuotes, kTrim});
    if (!e2) return false;
    read.time_played = *e2;
    auto e3 = CleanedEntry(read.entries, 3, Steps{kQuotes, kTrim});
    if (!e3) return false;
    read.total_cash = *e3;
    // The last entry can carry the closing bracket, and a blank before it shows only once the
    // bracket is gone: "0 ]" becomes "0 " and needs the second trim.
    auto e4 = CleanedEntry(read.entries, 4, Steps{kQuotes, kTrim, kClose, kTrim});
    if (!e4) return false;
    read.cash_out = *e4;

    ApiManager& ledger = ApiManager::Instance();
    // Saved before the next line overwrites it, because ServerTimeTaken needs the old value after
    // the new one is in place.
    const int previousServerSeconds = ledger.time_played;
    ledger.time_played = ParseIntEntry(read.time_played);
    ledger.ServerTimeTaken(previousServerSeconds);
    Debug::Log(std::to_string(ledger.time_played));
    const auto cash = ParseCashEntry(read.total_cash);
    if (!cash) {
        Debug::Log("Sign-in reply with a cash entry that is not a number: " + read.total_cash);
        return false;
    }
    ledger.total_cash = *cash;
    Debug::Log(FloatText(ledger.total_cash));
    ledger.cash_out = ParseIntEntry(read.cash_out);
    // Set last, so a reply refused for its cash entry does not set it.
    ledger.isCalledAPI = true;
    return true;
}

}  // namespace velmora::Apis
