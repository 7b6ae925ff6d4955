// The game's reply readers, step by step in the order each reader cleans its entries.
#include "client_reader.h"

#include <charconv>
#include <climits>
#include <cmath>

namespace velmora::server::test {

namespace {

std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::string Without(std::string text, char removed) {
    std::erase(text, removed);
    return text;
}

std::optional<std::string> Entry(const std::vector<std::string>& entries, std::size_t index,
                                 std::initializer_list<Clean> steps) {
    if (index >= entries.size()) return std::nullopt;
    return Cleaned(entries[index], steps);
}

}  // namespace

std::vector<std::string> ReplyEntries(std::string_view reply) {
    std::vector<std::string> entries;
    std::size_t start = 0;
    while (start <= reply.size()) {
        const std::size_t comma = std::min(reply.find(',', start), reply.size());
        if (comma > start) entries.emplace_back(reply.substr(start, comma - start));
        start = comma + 1;
    }
    return entries;
}

std::string Cleaned(std::string entry, std::initializer_list<Clean> steps) {
    for (Clean step : steps) {
        switch (step) {
            case Clean::Quotes:
                entry = Without(std::move(entry), '"');
                break;
            case Clean::OpenBrackets:
                entry = Without(std::move(entry), '[');
                break;
            case Clean::CloseBrackets:
                entry = Without(std::move(entry), ']');
                break;
            case Clean::Trim:
                entry = std::string(Trimmed(entry));
                break;
        }
    }
    return entry;
}

int IntegerEntry(std::string_view text) {
    text = Trimmed(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return 0;
    if (value < INT_MIN || value > INT_MAX) return 0;
    return static_cast<int>(value);
}

std::optional<float> CashEntry(std::string_view text) {
    text = Trimmed(text);
    float value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<RegistrationReading> ReadRegistration(std::string_view reply) {
    const auto entries = ReplyEntries(reply);
    if (entries.empty()) return std::nullopt;
    RegistrationReading reading;
    // The comparison keeps the double quotes.
    const std::string first = Cleaned(entries[0], {Clean::OpenBrackets, Clean::Trim});
    if (first == "\"UnSuccessfully\"") {
        reading.alreadyRegistered = true;
        return reading;
    }
    reading.successMessage = first == "\"Successfully\"";
    if (auto id = Entry(entries, 1, {Clean::CloseBrackets, Clean::Trim})) reading.id = IntegerEntry(*id);
    return reading;
}

std::optional<SignInReading> ReadSignIn(std::string_view reply) {
    const auto entries = ReplyEntries(reply);
    const auto email = Entry(entries, 1, {Clean::Quotes, Clean::Trim});
    const auto seconds = Entry(entries, 2, {Clean::Quotes, Clean::Trim});
    const auto cash = Entry(entries, 3, {Clean::Quotes, Clean::Trim});
    const auto state = Entry(entries, 4, {Clean::Quotes, Clean::Trim, Clean::CloseBrackets, Clean::Trim});
    if (!email || !seconds || !cash || !state) return std::nullopt;
    SignInReading reading{*email, IntegerEntry(*seconds), CashEntry(*cash), 0};
    if (reading.cash) reading.cashOutState = IntegerEntry(*state);
    return reading;
}

std::optional<VerificationReading> ReadVerification(std::string_view reply) {
    const auto entries = ReplyEntries(reply);
    if (entries.empty()) return std::nullopt;
    VerificationReading reading;
    if (Cleaned(entries[0], {Clean::Quotes, Clean::Trim}) == "invalidemail") {
        reading.unknownAddress = true;
        return reading;
    }
    const auto id = Entry(entries, 0, {Clean::Quotes, Clean::Trim, Clean::OpenBrackets, Clean::Trim});
    const auto email = Entry(entries, 2, {Clean::Quotes, Clean::Trim});
    const auto seconds = Entry(entries, 3, {Clean::Quotes, Clean::Trim});
    const auto cash = Entry(entries, 4, {Clean::Quotes, Clean::Trim});
    const auto state = Entry(entries, 5, {Clean::Quotes, Clean::Trim, Clean::CloseBrackets, Clean::Trim});
    if (!id || !email || !seconds || !cash || !state) return std::nullopt;
    reading.id = IntegerEntry(*id);
    reading.email = std::string(Trimmed(*email));
    reading.playSeconds = IntegerEntry(*seconds);
    reading.cash = CashEntry(*cash);
    if (reading.cash) reading.cashOutState = IntegerEntry(*state);
    return reading;
}

NoticeReading ReadNotice(std::string_view reply) {
    const auto entries = ReplyEntries(reply);
    if (entries.size() < 3) return {};
    const std::string flag = Cleaned(entries[1], {Clean::Trim, Clean::Quotes});
    const std::string text =
        Cleaned(entries[2], {Clean::Trim, Clean::Quotes, Clean::Trim, Clean::CloseBrackets, Clean::Trim});
    return NoticeReading{flag == "1", text};
}

}  // namespace velmora::server::test
