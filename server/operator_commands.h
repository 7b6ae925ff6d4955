// The operator's commands on the earnings database: list accounts, post a notice, list and settle
// cash-out requests. Plain text on `out`, problems on `err`; each returns the process exit code.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string_view>

#include "server/earnings_store.h"

namespace velmora::server {

// The longest notice text, in bytes.
inline constexpr std::size_t kMaxNoticeBytes = 1000;

int ListAccountsCommand(EarningsStore& store, std::ostream& out);
// The text must be UTF-8 without NUL bytes, not blank, at most kMaxNoticeBytes.
int PostNoticeCommand(EarningsStore& store, When now, std::int32_t accountId, std::string_view text,
                      std::ostream& out, std::ostream& err);
// With the signals a reviewer needs: devices of the account, other accounts seen at its client
// addresses, and its credited play over its age.
int ListCashOutsCommand(EarningsStore& store, When now, bool includeSettled, std::ostream& out);
int SettleCommand(EarningsStore& store, When now, std::int32_t accountId, std::string_view operatorName,
                  std::string_view paymentReference, std::ostream& out, std::ostream& err);
// The account's audit trail, oldest first.
int AuditCommand(EarningsStore& store, std::int32_t accountId, std::ostream& out, std::ostream& err);

// Accounts under attack in the last 24 hours (wrong codes, guesses with no live code, codes mailed
// and held back, the client addresses behind them) and the client addresses the limits per address
// refused in the last minute.
int AttacksCommand(EarningsStore& store, When now, std::ostream& out);

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool IsValidUtf8(std::string_view text);

}  // namespace velmora::server
