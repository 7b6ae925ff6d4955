// The earnings rules: the credit cap of uploads and the cash text of play time.
#include "server/credit_policy.h"

#include <algorithm>
#include <charconv>

namespace velmora::server {

std::int64_t CreditedSeconds(std::int64_t serverSeconds, std::int64_t claimedTotalSeconds,
                             std::int64_t anchorMs, std::int64_t nowMs) {
    const std::int64_t growth = claimedTotalSeconds - serverSeconds;
    if (growth <= 0 || nowMs <= anchorMs) return 0;
    const std::int64_t elapsedSeconds = (nowMs - anchorMs) / 1000;
    return std::min(growth, elapsedSeconds);
}

std::int64_t WithinDailyCap(std::int64_t credited, std::int64_t creditedInWindow, std::int64_t capSeconds) {
    const std::int64_t room = std::max<std::int64_t>(0, capSeconds - creditedInWindow);
    return std::clamp<std::int64_t>(credited, 0, room);
}

std::optional<std::int64_t> SecondsToMinimum(std::int64_t balanceSeconds, std::int64_t creditedInWindow,
                                             std::int64_t windowMs) {
    if (balanceSeconds >= kCashOutMinimumSeconds) return 0;
    if (creditedInWindow <= 0) return std::nullopt;
    const std::int64_t windowSeconds = std::max<std::int64_t>(windowMs / 1000, 3600);
    const std::int64_t missing = kCashOutMinimumSeconds - balanceSeconds;
    // Rounded up: the minimum is reached at the end of the last second, not before.
    __extension__ typedef __int128 Wide;  // GCC's and Clang's 128-bit integer, named once for -Wpedantic
    const Wide wall = static_cast<Wide>(missing) * windowSeconds;
    return static_cast<std::int64_t>((wall + creditedInWindow - 1) / creditedInWindow);
}

std::int64_t NextAnchorMs(std::int64_t anchorMs, std::int64_t creditedSeconds, std::int64_t nowMs) {
    return std::max(anchorMs, std::min(nowMs, anchorMs + std::max<std::int64_t>(0, creditedSeconds) * 1000));
}

std::string CashText(std::int64_t seconds) {
    constexpr std::int64_t kLimit = std::int64_t{1} << 40;
    seconds = std::clamp<std::int64_t>(seconds, 0, kLimit);
    // Micro-dollars, rounded to nearest: seconds / 60000 * 10^6 = seconds * 50 / 3, split so the
    // product cannot overflow.
    const std::int64_t micro = seconds / 3 * 50 + ((seconds % 3) * 50 + 1) / 3;
    char buffer[32];
    char* end = std::to_chars(buffer, buffer + sizeof buffer, micro / 1'000'000).ptr;
    std::string text(buffer, static_cast<std::size_t>(end - buffer));
    const std::string fraction = std::to_string(micro % 1'000'000);
    text += '.';
    text.append(6 - fraction.size(), '0');
    text += fraction;
    return text;
}

}  // namespace velmora::server
