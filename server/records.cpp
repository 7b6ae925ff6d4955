// Reading the earnings records from JSON bodies and account ids from paths.
#include "server/records.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "server/email_address.h"

namespace velmora::server {

namespace {

using nlohmann::json;

// Checks JSON bodies and account ids from paths, and hands back either a filled record or the
// reason for refusing it. Each body parser has ReadObject turn the bytes into a JSON object, then
// reads one member after another. The Read helpers return an empty optional on success and a
// reason on failure, so `if (auto r = ...)` takes the failing branch and the first failure ends
// the parse. kMaxCount bounds counts and account ids before they are narrowed to 32 bits.
constexpr std::int64_t kMaxCount = std::numeric_limits<std::int32_t>::max();

std::string Quoted(const char* key) {
    return std::string("\"") + key + "\"";
}

// Reads a non-negative 32-bit integer member; returns the reason when it cannot.
std::optional<std::string> ReadCount(const json& object, const char* key, std::int32_t& out) {
    const auto it = object.find(key);
    if (it == object.end()) return "missing " + Quoted(key);
    // The JSON library types a number by how it is written: 5 is an integer, while 5.0 and 5e0 are
    // floating point and are refused here.
    if (!it->is_number_integer()) return Quoted(key) + " must be an integer";
    // The parser stores integers without a minus sign as unsigned. Read as int64,
    // 18446744073709551615 would turn into -1, so they are compared as uint64 and narrowed only
    // after passing.
    if (it->is_number_unsigned()) {
        const auto value = it->get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(kMaxCount)) return Quoted(key) + " is out of range";
        out = static_cast<std::int32_t>(value);
        return std::nullopt;
    }
    const auto value = it->get<std::int64_t>();
    if (value < 0) return Quoted(key) + " must not be negative";
    if (value > kMaxCount) return Quoted(key) + " is out of range";
    out = static_cast<std::int32_t>(value);
    return std::nullopt;
}

std::optional<std::string> ReadCash(const json& object, const char* key, double& out) {
    const auto it = object.find(key);
    if (it == object.end()) return "missing " + Quoted(key);
    if (!it->is_number()) return Quoted(key) + " must be a number";
    const auto value = it->get<double>();
    // NaN would slip through the sign test below, since NaN < 0 is false; this test stops it
    // together with the infinities.
    if (!std::isfinite(value)) return Quoted(key) + " must be finite";
    if (value < 0) return Quoted(key) + " must not be negative";
    out = value;
    return std::nullopt;
}

std::optional<std::string> ReadEmail(const json& object, const char* key, std::string& out) {
    const auto it = object.find(key);
    if (it == object.end()) return "missing " + Quoted(key);
    if (!it->is_string()) return Quoted(key) + " must be a string";
    const auto& text = it->get_ref<const std::string&>();
    if (!IsValidEmailAddress(text)) return Quoted(key) + " is not a valid e-mail address";
    out = text;
    return std::nullopt;
}

// The body as a JSON object, or the reason it is not one.
std::optional<std::string> ReadObject(std::string_view body, json& out) {
    if (body.size() > kMaxBodyBytes) return "body too large";
    // With exceptions off, a syntax error yields a discarded value instead of throwing; an empty
    // body ends that way too. The size test comes first so that an oversized body is never parsed.
    out = json::parse(body.begin(), body.end(), nullptr, /*allow_exceptions=*/false);
    if (out.is_discarded()) return "malformed JSON";
    if (!out.is_object()) return "the body must be a JSON object";
    return std::nullopt;
}

template <class T>
Parsed<T> Refused(std::string reason) {
    return Parsed<T>{std::nullopt, std::move(reason)};
}

}  // namespace

// The order of the reads decides which reason a body with several bad members gets: a bad game_id
// is reported before a bad email.
Parsed<Person> ParsePerson(std::string_view body) {
    json object;
    Person person;
    if (auto r = ReadObject(body, object)) return Refused<Person>(*r);
    if (auto r = ReadCount(object, "game_id", person.gameId)) return Refused<Person>(*r);
    if (auto r = ReadEmail(object, "email", person.email)) return Refused<Person>(*r);
    if (auto r = ReadCount(object, "time_played", person.timePlayed)) return Refused<Person>(*r);
    if (auto r = ReadCash(object, "total_cash", person.totalCash)) return Refused<Person>(*r);
    if (auto r = ReadCount(object, "cash_out", person.cashOut)) return Refused<Person>(*r);
    return Parsed<Person>{std::move(person), {}};
}

Parsed<UpdatingPerson> ParseUpdatingPerson(std::string_view body) {
    json object;
    UpdatingPerson record;
    if (auto r = ReadObject(body, object)) return Refused<UpdatingPerson>(*r);
    if (auto r = ReadCount(object, "id", record.id)) return Refused<UpdatingPerson>(*r);
    if (auto r = ReadCount(object, "time_played", record.timePlayed)) return Refused<UpdatingPerson>(*r);
    if (auto r = ReadCash(object, "total_cash", record.totalCash)) return Refused<UpdatingPerson>(*r);
    return Parsed<UpdatingPerson>{record, {}};
}

Parsed<Confirmation> ParseConfirmation(std::string_view body) {
    json object;
    Confirmation record;
    if (auto r = ReadObject(body, object)) return Refused<Confirmation>(*r);
    if (auto r = ReadEmail(object, "email", record.email)) return Refused<Confirmation>(*r);
    const auto code = object.find("code");
    if (code == object.end()) return Refused<Confirmation>("missing \"code\"");
    // A string, because a JSON number cannot carry leading zeros such as those of 000042.
    if (!code->is_string()) return Refused<Confirmation>("\"code\" must be a string");
    record.code = code->get<std::string>();
    if (record.code.size() != 6 || record.code.find_first_not_of("0123456789") != std::string::npos) {
        return Refused<Confirmation>("\"code\" must be six digits");
    }
    return Parsed<Confirmation>{std::move(record), {}};
}

Parsed<std::int32_t> ParseAccountId(std::string_view text) {
    // Ten digits are at most 9999999999, which int64 holds, so the loop cannot overflow and one
    // range test after it is enough: 2147483648 passes the loop and fails there. Leading zeros
    // count toward the length; 0000000007 gives 7.
    if (text.empty() || text.size() > 10)
        return Refused<std::int32_t>("the account id must be 1 to 10 digits");
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return Refused<std::int32_t>("the account id must be decimal digits");
        value = value * 10 + (c - '0');
    }
    if (value > kMaxCount) return Refused<std::int32_t>("the account id is out of range");
    return Parsed<std::int32_t>{static_cast<std::int32_t>(value), {}};
}

}  // namespace velmora::server
