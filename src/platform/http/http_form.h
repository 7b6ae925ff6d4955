// A form post's body and its default header set, built field by field.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace velmora {

class HttpForm {
  public:
    static constexpr std::string_view kContentType = "application/x-www-form-urlencoded";

    // Appends "name=value", both form-encoded, after the fields added before.
    void AddField(std::string_view name, std::string_view value);
    void AddField(std::string_view name, int value);

    // The body: the fields in the order added, joined by "&".
    const std::string& data() const { return data_; }

    // The header set a form post starts with: "Content-Type" = kContentType. Callers that send
    // something else overwrite that entry in their copy.
    std::map<std::string, std::string> headers() const;

    // Form encoding: letters, digits and "*-._" stay, a blank becomes "+", every other byte %XX.
    static std::string Encode(std::string_view text);

  private:
    std::string data_;
};

}  // namespace velmora
