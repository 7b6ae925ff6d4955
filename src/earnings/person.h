// The JSON records the earnings client sends: `Person` and `UpdatingPerson`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::Apis {

// Both records are written as one compact JSON object, keys in field order, no other fields; the
// request body is the UTF-8 bytes of that text. Cash is written in the shortest form that reads
// back to the same single-precision value (0.001f as 0.001), because the server stores what it
// reads and a widened double would carry digits the game never had.

struct Person {
    int32_t game_id = 0;
    std::string email;
    int32_t time_played = 0;  // seconds
    float total_cash = 0;     // dollars
    int32_t cash_out = 0;

    // {"game_id":2,"email":"a@b.co","time_played":10,"total_cash":0.001,"cash_out":0}. Bytes of
    // `email` that are not valid UTF-8 are written as U+FFFD rather than failing the request.
    std::string ToJson() const;
    // The record in `json`; empty unless it is an object with every field of the right type
    // (integers within 32 bits).
    static std::optional<Person> FromJson(std::string_view json);

    bool operator==(const Person&) const = default;
};

struct UpdatingPerson {
    int32_t id = 0;           // the account id
    int32_t time_played = 0;  // seconds
    float total_cash = 0;     // dollars

    // {"id":7,"time_played":600,"total_cash":0.01}
    std::string ToJson() const;
    static std::optional<UpdatingPerson> FromJson(std::string_view json);

    bool operator==(const UpdatingPerson&) const = default;
};

}  // namespace velmora::Apis
