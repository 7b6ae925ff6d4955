// Reading the sign-in reply ("display/<id>") into the ledger, as the main menu and a mission do.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmora::Apis {

// The reply's entries and the cleaned ones that were read, before conversion.
struct SignInReply {
    std::vector<std::string> entries;
    std::string email, time_played, total_cash, cash_out;
};

// Splits the reply, cleans entries 1 to 4, and gives the ledger the play seconds, cash and
// cash-out state; marks the reply as taken. A reply that ends early changes nothing; one whose
// cash entry is not a number gives only the play seconds. Returns true when the whole reply was
// taken.
bool TakeSignInReply(std::string_view reply, SignInReply& read);

}  // namespace velmora::Apis
