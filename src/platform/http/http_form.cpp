// Form bodies.
#include "platform/http/http_form.h"

namespace velmora {

// Builds a form body by appending one encoded pair at a time to a single string. Names and values
// both go through Encode, so an & or = inside them becomes %26 or %3D and cannot be mistaken for a
// separator.
std::string HttpForm::Encode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '*' || c == '-' || c == '.' || c == '_';
        if (plain) {
            out += ch;
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            // The high four bits come first: the byte 0xE9 gives kHex[14] and kHex[9], so %E9.
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

void HttpForm::AddField(std::string_view name, std::string_view value) {
    if (!data_.empty()) data_ += '&';
    data_ += Encode(name);
    data_ += '=';
    data_ += Encode(value);
}

void HttpForm::AddField(std::string_view name, int value) {
    AddField(name, std::to_string(value));
}

std::map<std::string, std::string> HttpForm::headers() const {
    return {{"Content-Type", std::string(kContentType)}};
}

}  // namespace velmora
