// The game's way of reading the earnings server's replies, imitated for the server's tests: cut at
// commas, clean each entry by the reader's own steps, read the figures.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::server::test {

enum class Clean { Quotes, OpenBrackets, CloseBrackets, Trim };

// The reply cut at every comma, empty pieces dropped.
std::vector<std::string> ReplyEntries(std::string_view reply);
std::string Cleaned(std::string entry, std::initializer_list<Clean> steps);
// A decimal integer with optional sign and blanks, in the 32-bit range; 0 for anything else.
int IntegerEntry(std::string_view text);
// A decimal float; nothing when the text is not one.
std::optional<float> CashEntry(std::string_view text);

// What the registration reader takes from a reply.
struct RegistrationReading {
    bool alreadyRegistered = false;  // entry 0 is "UnSuccessfully" in quotes
    bool successMessage = false;     // entry 0 is "Successfully" in quotes
    std::optional<int> id;           // stored when entry 1 exists and the address was new
};
std::optional<RegistrationReading> ReadRegistration(std::string_view reply);

// What the sign-in reader takes; nothing when the reply has fewer than five entries.
struct SignInReading {
    std::string email;  // cleaned but not used by the game
    int playSeconds = 0;
    std::optional<float> cash;  // nothing: the reader stops before the cash-out state
    int cashOutState = 0;
};
std::optional<SignInReading> ReadSignIn(std::string_view reply);

// What the verification reader takes; nothing when the reply is too short.
struct VerificationReading {
    bool unknownAddress = false;  // "Email does not exsit"
    int id = 0;
    std::string email;
    int playSeconds = 0;
    std::optional<float> cash;
    int cashOutState = 0;
};
std::optional<VerificationReading> ReadVerification(std::string_view reply);

// What the notice reader takes: whether it shows a notification, and its text.
struct NoticeReading {
    bool shown = false;
    std::string text;
};
NoticeReading ReadNotice(std::string_view reply);

}  // namespace velmora::server::test
