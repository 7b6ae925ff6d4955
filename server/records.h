// The request bodies and path arguments of the earnings protocol, read and checked: a record comes
// out whole and in range, or is refused with the reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::server {

// The largest request body the server reads, in bytes; the game's records are under 200.
inline constexpr std::size_t kMaxBodyBytes = 4096;

// A registration body, the game's `Person`.
struct Person {
    std::int32_t gameId = 0;      // `game_id`
    std::string email;            // `email`
    std::int32_t timePlayed = 0;  // `time_played`, seconds
    double totalCash = 0;         // `total_cash`, dollars
    std::int32_t cashOut = 0;     // `cash_out`
};

// An upload or cash-out body, the game's `UpdatingPerson`.
struct UpdatingPerson {
    std::int32_t id = 0;          // `id`, the account
    std::int32_t timePlayed = 0;  // `time_played`, the game's total play seconds
    double totalCash = 0;         // `total_cash`, dollars
};

// A confirmation body: the address and the code mailed to it.
struct Confirmation {
    std::string email;  // `email`
    std::string code;   // `code`, six decimal digits
};

template <class T>
struct Parsed {
    std::optional<T> value;
    std::string error;  // why the input was refused; empty when `value` is set

    explicit operator bool() const { return value.has_value(); }
};

// A JSON object with every field of the record present and of its type: integers as JSON integers
// in 0 .. 2^31-1, cash as a finite number of at least 0, the e-mail a string that passes
// IsValidEmailAddress. Other members are ignored. Bodies over kMaxBodyBytes are refused.
Parsed<Person> ParsePerson(std::string_view body);
Parsed<UpdatingPerson> ParseUpdatingPerson(std::string_view body);
Parsed<Confirmation> ParseConfirmation(std::string_view body);

// An account id as a path carries it: one to ten decimal digits, at most 2^31-1. Id 0 is well
// formed (the game sends it while no account is bound) but names no account.
Parsed<std::int32_t> ParseAccountId(std::string_view text);

}  // namespace velmora::server
