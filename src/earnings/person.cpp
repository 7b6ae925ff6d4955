// The JSON records the earnings client sends, written and read with nlohmann::json.
#include "earnings/person.h"

#include <limits>

#include <nlohmann/json.hpp>

namespace velmora::Apis {

namespace {

// Ordered keys keep the field order; a float number type makes the writer pick the shortest
// digits of the single-precision value instead of those of its widened double.
using RecordJson = nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool, std::int64_t,
                                        std::uint64_t, float>;

// Writes and reads the two earnings records as JSON objects. Each ToJson fills an ordered object
// in field order and hands it to Dump. Each FromJson goes through ParseObject and the typed Read
// helpers, and builds a record once all its fields have been found, so a caller never gets a
// half-filled one. Rejected input comes back as an empty optional, and extra keys are ignored.
std::string Dump(const RecordJson& json) {
    return json.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
}

std::optional<RecordJson> ParseObject(std::string_view text) {
    // The null is the unused parser callback; false turns syntax errors into a discarded value
    // instead of an exception.
    RecordJson json = RecordJson::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return std::nullopt;
    return json;
}

std::optional<int32_t> ReadInt(const RecordJson& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end()) return std::nullopt;
    // The parser stores non-negative integers as unsigned, and is_number_integer is true for those
    // as well, so this branch has to come first. Otherwise 18446744073709551615 would convert to
    // -1 and pass the signed range check. Here 2147483647 is the largest value accepted.
    if (it->is_number_unsigned()) {
        auto value = it->get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<int32_t>::max())) return std::nullopt;
        return static_cast<int32_t>(value);
    }
    if (it->is_number_integer()) {
        auto value = it->get<std::int64_t>();
        // Parsed negative numbers arrive here; -2147483648 is the lowest one accepted.
        if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
            return std::nullopt;
        return static_cast<int32_t>(value);
    }
    return std::nullopt;
}

std::optional<float> ReadFloat(const RecordJson& object, const char* key) {
    auto it = object.find(key);
    // Integers count as numbers too, so a cash value written as 2 is read as 2.0.
    if (it == object.end() || !it->is_number()) return std::nullopt;
    return it->get<float>();
}

std::optional<std::string> ReadString(const RecordJson& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace

std::string Person::ToJson() const {
    RecordJson json = RecordJson::object();
    json["game_id"] = game_id;
    json["email"] = email;
    json["time_played"] = time_played;
    json["total_cash"] = total_cash;
    json["cash_out"] = cash_out;
    return Dump(json);
}

std::optional<Person> Person::FromJson(std::string_view text) {
    auto json = ParseObject(text);
    if (!json) return std::nullopt;
    auto gameId = ReadInt(*json, "game_id");
    auto email = ReadString(*json, "email");
    auto timePlayed = ReadInt(*json, "time_played");
    auto totalCash = ReadFloat(*json, "total_cash");
    auto cashOut = ReadInt(*json, "cash_out");
    // These tests ask whether each optional holds a value, not whether the value is nonzero, so
    // zero seconds, zero cash and an empty address are all accepted.
    if (!gameId || !email || !timePlayed || !totalCash || !cashOut) return std::nullopt;
    return Person{*gameId, std::move(*email), *timePlayed, *totalCash, *cashOut};
}

std::string UpdatingPerson::ToJson() const {
    RecordJson json = RecordJson::object();
    json["id"] = id;
    json["time_played"] = time_played;
    json["total_cash"] = total_cash;
    return Dump(json);
}

std::optional<UpdatingPerson> UpdatingPerson::FromJson(std::string_view text) {
    auto json = ParseObject(text);
    if (!json) return std::nullopt;
    auto id = ReadInt(*json, "id");
    auto timePlayed = ReadInt(*json, "time_played");
    auto totalCash = ReadFloat(*json, "total_cash");
    if (!id || !timePlayed || !totalCash) return std::nullopt;
    return UpdatingPerson{*id, *timePlayed, *totalCash};
}

}  // namespace velmora::Apis
