// The operator's commands, printed as aligned plain-text tables.
#include "server/operator_commands.h"

#include <cstdio>
#include <ctime>
#include <iomanip>
#include <ostream>

#include "server/credit_policy.h"

namespace velmora::server {

namespace {

// Carries out the operator's commands against the earnings store and prints the results as text.
// Each command writes results to one stream and, where it can be refused, the reason to another,
// and returns the number that becomes the exit status: 0 for done, 1 when the store has nothing to
// act on, 2 when the notice text is unfit. The listings read their rows first and then print them
// in columns of fixed width, using the small time formatters here. Nothing is kept between calls;
// the store, clock and streams all come from the caller.
std::string UtcTime(std::int64_t ms) {
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[32];
    // 1700000000123 ms becomes "2023-11-14 22:13:20": 19 characters, which leaves two blanks in
    // the 21-wide columns.
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

// Whole hours, not wrapped at a day: an operator wants the total.
std::string PlayTime(std::int64_t seconds) {
    char text[32];
    // 93784 seconds print as 26:03:04. The casts match %lld, since std::int64_t is plain long on
    // some platforms.
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return text;
}

// Also true for an empty text, where the search finds nothing either.
bool IsBlank(std::string_view text) {
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

}  // namespace

// Decodes one character per round and checks its value as well as its bit pattern. An empty text
// is valid.
bool IsValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        std::uint32_t code = 0;
        // Plain ASCII, which includes the zero byte; PostNoticeCommand looks for that one
        // separately.
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xe0) == 0xc0) {
            length = 2;
            code = lead & 0x1f;
        } else if ((lead & 0xf0) == 0xe0) {
            length = 3;
            code = lead & 0x0f;
        } else if ((lead & 0xf8) == 0xf0) {
            length = 4;
            code = lead & 0x07;
        } else {
            // A continuation byte with no lead before it, or a byte from 0xf8 up, cannot begin a
            // character.
            return false;
        }
        // The text ends inside a character. Testing this first keeps the loop below within the
        // text.
        if (i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0) != 0x80) return false;
            // Each continuation byte adds six bits: e2 82 ac starts as 0x2, becomes 0x82 and ends
            // as 0x20ac, the euro sign.
            code = (code << 6) | (next & 0x3f);
        }
        // Indexed by length: the smallest value that needs that many bytes. The bytes c0 af decode
        // to 0x2f, which fits in one byte, so this overlong form is refused.
        static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        // Also refuses values past the end of Unicode and the surrogates, which belong to UTF-16
        // only: ed a0 80 decodes to 0xd800.
        if (code < kSmallest[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return false;
        i += length;
    }
    return true;
}

int ListAccountsCommand(EarningsStore& store, std::ostream& out) {
    const auto accounts = store.ListAccounts();
    // std::left stays in force for the rows below, while std::setw holds for one item only and is
    // repeated. A value wider than its column is not cut; it pushes the rest of its row to the
    // right.
    out << std::left << std::setw(12) << "id" << std::setw(6) << "game" << std::setw(40) << "e-mail"
        << std::setw(14) << "play time" << std::setw(16) << "cash ($)" << std::setw(16) << "balance ($)"
        << std::setw(10) << "cash-out"
        << "registered (UTC)\n";
    for (const auto& account : accounts) {
        out << std::setw(12) << account.id << std::setw(6) << account.gameId << std::setw(40) << account.email
            << std::setw(14) << PlayTime(account.playSeconds) << std::setw(16)
            << CashText(account.playSeconds) << std::setw(16) << CashText(account.BalanceSeconds())
            << std::setw(10) << (account.cashOutPending ? "pending" : "none")
            << UtcTime(account.registeredAtMs) << "\n";
    }
    out << accounts.size() << (accounts.size() == 1 ? " account\n" : " accounts\n");
    return 0;
}

int PostNoticeCommand(EarningsStore& store, When now, std::int32_t accountId, std::string_view text,
                      std::ostream& out, std::ostream& err) {
    if (IsBlank(text)) {
        err << "the notice text is empty\n";
        return 2;
    }
    if (text.size() > kMaxNoticeBytes) {
        err << "the notice text is longer than " << kMaxNoticeBytes << " bytes\n";
        return 2;
    }
    if (!IsValidUtf8(text) || text.find('\0') != std::string_view::npos) {
        err << "the notice text is not UTF-8 text\n";
        return 2;
    }
    const auto id = store.PostNotice(accountId, text, now);
    if (!id) {
        err << "no account " << accountId << "\n";
        return 1;
    }
    out << "posted notice " << *id << " to account " << accountId << "\n";
    if (text.find(',') != std::string_view::npos) {
        out << "note: the game shows a notice only up to its first comma\n";
    }
    return 0;
}

int ListCashOutsCommand(EarningsStore& store, When now, bool includeSettled, std::ostream& out) {
    const auto cashOuts = store.ListCashOuts(includeSettled);
    out << std::left << std::setw(9) << "request" << std::setw(12) << "account" << std::setw(40) << "e-mail"
        << std::setw(16) << "amount ($)" << std::setw(14) << "play time" << std::setw(21) << "requested (UTC)"
        << std::setw(21) << "settled (UTC)" << std::setw(9) << "devices" << std::setw(8) << "shared"
        << "play/age\n";
    for (const auto& cashOut : cashOuts) {
        const AccountSignals signals = store.SignalsOf(cashOut.accountId, now);
        out << std::setw(9) << cashOut.id << std::setw(12) << cashOut.accountId << std::setw(40)
            << cashOut.email << std::setw(16) << CashText(cashOut.seconds) << std::setw(14)
            << PlayTime(cashOut.seconds) << std::setw(21) << UtcTime(cashOut.requestedAtMs) << std::setw(21)
            << (cashOut.settledAtMs ? UtcTime(*cashOut.settledAtMs) : "pending") << std::setw(9)
            << signals.devices << std::setw(8) << signals.accountsSharingAddress << signals.playPercentOfAge
            << "%\n";
    }
    out << cashOuts.size() << (cashOuts.size() == 1 ? " request\n" : " requests\n");
    out << "shared: other accounts with a device from one of the account's addresses; play/age: credited"
           " play over the time since registration (100% is play around the clock)\n";
    return 0;
}

int SettleCommand(EarningsStore& store, When now, std::int32_t accountId, std::string_view operatorName,
                  std::string_view paymentReference, std::ostream& out, std::ostream& err) {
    const auto settlement = store.SettleCashOut(accountId, now, operatorName, paymentReference);
    switch (settlement.outcome) {
        case SettleOutcome::NoAccount:
            err << "no account " << accountId << "\n";
            return 1;
        case SettleOutcome::NothingPending:
            err << "account " << accountId << " has no pending cash-out request\n";
            return 1;
        case SettleOutcome::Settled:
            break;
    }
    const auto& cashOut = settlement.cashOut;
    out << "settled request " << cashOut.id << " of account " << accountId << " (" << cashOut.email << "): $"
        << CashText(cashOut.seconds) << "\n";
    return 0;
}

int AuditCommand(EarningsStore& store, std::int32_t accountId, std::ostream& out, std::ostream& err) {
    // Tells an unknown account, an error, from a known one without entries, which prints "0
    // entries".
    if (!store.FindAccount(accountId)) {
        err << "no account " << accountId << "\n";
        return 1;
    }
    const auto entries = store.AuditOf(accountId);
    // The dash keeps a missing value apart from a recorded 0.
    const auto seconds = [](const std::optional<std::int64_t>& value) {
        return value ? std::to_string(*value) : std::string("-");
    };
    out << std::left << std::setw(21) << "time (UTC)" << std::setw(22) << "event" << std::setw(10)
        << "claimed" << std::setw(10) << "credited" << std::setw(18) << "client"
        << "detail\n";
    for (const auto& entry : entries) {
        // The detail comes last and has no width, so its length cannot disturb another column.
        out << std::setw(21) << UtcTime(entry.atMs) << std::setw(22) << entry.event << std::setw(10)
            << seconds(entry.claimedSeconds) << std::setw(10) << seconds(entry.creditedSeconds)
            << std::setw(18) << (entry.clientAddress.empty() ? "-" : entry.clientAddress) << entry.detail
            << "\n";
    }
    out << entries.size() << (entries.size() == 1 ? " entry\n" : " entries\n");
    return 0;
}

int AttacksCommand(EarningsStore& store, When now, std::ostream& out) {
    constexpr std::int64_t kDayMs = 24 * 3600 * 1000LL;
    const std::int64_t nowMs = store.NowMs(now);
    const auto accounts = store.AccountsUnderPressure(nowMs - kDayMs);
    out << "accounts under attack in the last 24 hours\n"
        << std::left << std::setw(12) << "account" << std::setw(40) << "e-mail" << std::setw(13)
        << "wrong codes" << std::setw(10) << "no code" << std::setw(8) << "mailed" << std::setw(11)
        << "held back"
        << "addresses\n";
    for (const auto& account : accounts) {
        out << std::setw(12) << account.accountId << std::setw(40) << account.email << " " << std::setw(12)
            << account.wrongCodes << std::setw(10) << account.refusedNoCode << std::setw(8)
            << account.codesMailed << std::setw(11) << account.codesHeldBack << account.clientAddresses
            << "\n";
    }
    out << accounts.size() << (accounts.size() == 1 ? " account\n" : " accounts\n");
    const auto refused = store.RefusedClients(now);
    out << "client addresses over a limit in the last minute\n"
        << std::setw(14) << "limit" << std::setw(40) << "address"
        << "refused\n";
    for (const auto& client : refused) {
        out << std::setw(14) << client.kind << std::setw(40) << client.clientAddress << client.refused
            << "\n";
    }
    out << refused.size() << (refused.size() == 1 ? " address\n" : " addresses\n");
    out << "wrong codes: confirmations refused for a wrong code; no code: refused with no live code;"
           " held back: look-ups that mailed nothing (the account's back-off)\n";
    return 0;
}

}  // namespace velmora::server
