// Typing into input fields, counted in UTF-8 characters.
#include "input_field.h"

#include <cstddef>

namespace velmora {
namespace {

// Each UTF-8 byte after a character's first has the form 10xxxxxx, so counting the bytes that fail
// this test counts characters.
bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

size_t CountCharacters(std::string_view s) {
    size_t n = 0;
    for (char c : s)
        if (!IsContinuationByte(c)) ++n;
    return n;
}

// The byte length of the first `characters` characters of `s`.
size_t PrefixBytes(std::string_view s, size_t characters) {
    size_t i = 0;
    for (size_t seen = 0; i < s.size(); ++i) {
        // Stops on the lead byte that follows the last wanted character, so no character is split:
        // "é1" with a count of 1 gives 2 bytes.
        if (!IsContinuationByte(s[i]) && seen++ == characters) break;
    }
    return i;
}

}  // namespace

bool InputField::Focus() {
    if (!IsInteractable()) return false;
    focused_ = true;
    return true;
}

bool InputField::Type(std::string_view typed) {
    if (!Focus()) return false;
    if (characterLimit > 0) {
        const size_t have = CountCharacters(text);
        // Game code may have set `text` past the limit, and the unsigned subtraction would then
        // wrap round to a huge room.
        const size_t room = have >= static_cast<size_t>(characterLimit) ? 0 : characterLimit - have;
        typed = typed.substr(0, PrefixBytes(typed, room));
    }
    if (typed.empty()) return false;
    text += typed;
    onValueChanged.Invoke(text);
    return true;
}

bool InputField::Backspace() {
    if (!focused_ || !IsInteractable() || text.empty()) return false;
    // Backs up to the last character's lead byte: "aé" loses two bytes and becomes "a".
    size_t cut = text.size() - 1;
    while (cut > 0 && IsContinuationByte(text[cut])) --cut;
    text.erase(cut);
    onValueChanged.Invoke(text);
    return true;
}

void InputField::EndEdit() {
    if (!focused_) return;
    focused_ = false;
    onEndEdit.Invoke(text);
}

}  // namespace velmora
