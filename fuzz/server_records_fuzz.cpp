// Fuzzes the readers of outside input that hold no state: request bodies, path ids, the e-mail
// check (against the game's own pattern), the log's escaping, the JSON strings of replies.
#include <cstddef>
#include <cstdint>
#include <regex>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "server/api.h"
#include "server/credit_policy.h"
#include "server/email_address.h"
#include "server/operator_commands.h"
#include "server/records.h"
#include "server/replies.h"

namespace {

using namespace velmora::server;

// The trap ends the process at the failing condition, so the fuzzer keeps the input that led
// there. Unlike assert, it still works when NDEBUG is defined.
void Check(bool condition) {
    if (!condition) __builtin_trap();
}

// Both ends are allowed, and the one ceiling serves ids and cash-outs as well as seconds.
bool InCount(std::int64_t value) {
    return value >= 0 && value <= kMaxPlaySeconds;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const auto person = ParsePerson(text);
    // Exactly one of the two is set: a value with no error text, or an error text with no value.
    Check(person.value.has_value() == person.error.empty());
    if (person) {
        Check(InCount(person.value->gameId) && InCount(person.value->timePlayed) &&
              InCount(person.value->cashOut));
        Check(person.value->totalCash >= 0 && IsValidEmailAddress(person.value->email));
    }
    const auto record = ParseUpdatingPerson(text);
    Check(record.value.has_value() == record.error.empty());
    if (record)
        Check(InCount(record.value->id) && InCount(record.value->timePlayed) && record.value->totalCash >= 0);

    const auto id = ParseAccountId(text);
    // Leading zeros may make the input longer than the printed id, never shorter: "007" read as 7
    // prints one character against three.
    if (id) Check(InCount(*id.value) && std::to_string(*id.value).size() <= text.size());

    if (size <= kMaxEmailBytes) {
        static const std::regex pattern(
            R"(^([a-zA-Z0-9_\-\.]+)@((\[[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}\.)|(([a-zA-Z0-9\-]+\.)+))([a-zA-Z]{2,4}|[0-9]{1,3})(\]?)$)");
        // std::regex stops at no byte, so an embedded NUL is compared like any other.
        const std::string address(text);
        Check(IsValidEmailAddress(text) == std::regex_match(address, pattern));
    }

    const std::string logged = LoggedPath(text);
    for (char c : logged) Check(c >= 0x20 && c <= 0x7e);

    // The JSON parser throws on invalid UTF-8, so only valid text can make the round trip.
    if (IsValidUtf8(text)) {
        const std::string quoted = JsonString(text);
        Check(nlohmann::json::parse(quoted).get<std::string>() == text);
    }
    if (size >= 8) {
        std::int64_t seconds = 0;
        // The first byte ends up highest, so bytes 0,0,0,0,0,0,1,0 give 256, and a first byte of
        // 0x80 or more gives a negative number.
        for (int i = 0; i < 8; ++i) seconds = (seconds << 8) | data[i];
        const std::string cash = CashText(seconds);
        const std::size_t dot = cash.find('.');
        // Seven characters are the point and six decimals: in "1.500000" the size is 8 and the
        // point is at 1.
        Check(dot != std::string::npos && cash.size() - dot == 7);
    }
    return 0;
}
