// Reading the history reply and writing the history page.
#include "earnings/earnings_history.h"

#include <cstdio>
#include <ctime>

#include <nlohmann/json.hpp>

namespace velmora::Apis {

namespace {

using nlohmann::json;

// Turns the reply to a history request into a record, and that record into the text the player
// reads. ParseHistory checks the outer shape first, then reads fields through IntOf and TextOf,
// which answer a missing or mistyped field with zero or an empty string, so a gap in one entry
// does not cost the whole page. HistoryPageText works on the finished record and leaves dates and
// durations to UtcDate, PlayClock and SpanText. No state is kept between calls.
std::int64_t IntOf(const json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_number_integer() ? it->get<std::int64_t>() : 0;
}

std::string TextOf(const json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The milliseconds since the Unix epoch are cut to whole seconds: 90500 becomes 90 and prints as
// "1970-01-01 00:01".
std::string UtcDate(std::int64_t ms) {
    const auto seconds = static_cast<std::time_t>(ms / 1000);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &parts);
    return text;
}

}  // namespace

std::optional<EarningsHistory> ParseHistory(std::string_view reply) {
    // With exceptions off, malformed text yields a discarded value, which is not an object and so
    // fails the next test.
    const json object = json::parse(reply.begin(), reply.end(), nullptr, /*allow_exceptions=*/false);
    // Each contains must come before its operator[], because indexing a const json with an absent
    // key is undefined behaviour.
    if (!object.is_object() || !object.contains("uploads") || !object["uploads"].is_array() ||
        !object.contains("cash_outs") || !object["cash_outs"].is_array()) {
        return std::nullopt;
    }
    EarningsHistory history;
    history.playSeconds = IntOf(object, "play_seconds");
    history.balanceSeconds = IntOf(object, "balance_seconds");
    // Read without IntOf, whose zero for an absent field would mean "minimum reached" here;
    // absence has to stay distinct.
    if (const auto it = object.find("seconds_to_minimum"); it != object.end() && it->is_number_integer()) {
        history.secondsToMinimum = it->get<std::int64_t>();
    }
    for (const auto& upload : object["uploads"]) {
        // Unlike a bad field, an element that is not an object rejects the whole reply.
        if (!upload.is_object()) return std::nullopt;
        history.uploads.push_back({IntOf(upload, "at_ms"), IntOf(upload, "claimed_seconds"),
                                   IntOf(upload, "credited_seconds"), TextOf(upload, "reason")});
    }
    for (const auto& cashOut : object["cash_outs"]) {
        if (!cashOut.is_object()) return std::nullopt;
        HistoryCashOut entry{IntOf(cashOut, "requested_at_ms"), TextOf(cashOut, "amount"),
                             TextOf(cashOut, "state") == "paid", std::nullopt};
        if (const auto it = cashOut.find("settled_at_ms"); it != cashOut.end() && it->is_number_integer()) {
            entry.settledAtMs = it->get<std::int64_t>();
        }
        history.cashOuts.push_back(std::move(entry));
    }
    return history;
}

std::string PlayClock(std::int64_t seconds) {
    char text[32];
    // 3599 still prints as "59:59"; 3600 switches to "1:00:00".
    if (seconds >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                      static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                      static_cast<long long>(seconds % 60));
    }
    return text;
}

// Each unit is cut, not rounded, and at most two are shown. 190000 seconds give 3166 minutes, 52
// hours and 2 days, so the text is "2 d 4 h" and the 46 minutes are dropped.
std::string SpanText(std::int64_t seconds) {
    const std::int64_t minutes = seconds / 60;
    const std::int64_t hours = minutes / 60;
    const std::int64_t days = hours / 24;
    if (days > 0) return std::to_string(days) + " d " + std::to_string(hours % 24) + " h";
    if (hours > 0) return std::to_string(hours) + " h " + std::to_string(minutes % 60) + " min";
    if (minutes > 0) return std::to_string(minutes) + " min";
    return "under a minute";
}

std::string HistoryPageText(const EarningsHistory& history, std::size_t maxUploads) {
    std::string text = "Uploads (UTC), played / credited:\n";
    if (history.uploads.empty()) text += "  none yet\n";
    for (std::size_t i = 0; i < history.uploads.size() && i < maxUploads; ++i) {
        const auto& upload = history.uploads[i];
        text += "  " + UtcDate(upload.atMs) + "  " + PlayClock(upload.claimedSeconds) + " / " +
                PlayClock(upload.creditedSeconds);
        if (!upload.reason.empty()) text += "  (" + upload.reason + ")";
        text += "\n";
    }
    // The test also keeps the unsigned subtraction from wrapping: 11 uploads with room for 8 print
    // "and 3 earlier".
    if (history.uploads.size() > maxUploads) {
        text += "  and " + std::to_string(history.uploads.size() - maxUploads) + " earlier\n";
    }
    text += "Cash-outs:\n";
    if (history.cashOuts.empty()) text += "  none yet\n";
    for (const auto& cashOut : history.cashOuts) {
        text += "  " + UtcDate(cashOut.requestedAtMs) + "  $" + cashOut.amount + "  ";
        // A cash-out marked paid but lacking a settlement time reads as pending, so the empty
        // optional is never dereferenced.
        text += cashOut.paid && cashOut.settledAtMs ? "paid " + UtcDate(*cashOut.settledAtMs) : "pending";
        text += "\n";
    }
    // Emptiness is tested first, since both later branches dereference the value.
    if (!history.secondsToMinimum) {
        text += "Time left to $10: play to set a pace";
    } else if (*history.secondsToMinimum == 0) {
        text += "You have $10: you can cash out";
    } else {
        text += "Time left to $10 at your recent pace: " + SpanText(*history.secondsToMinimum);
    }
    return text;
}

}  // namespace velmora::Apis
