// Form bodies and the form's default header set.
#include "platform/http/http_form.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

// Checks the text a form produces for a urlencoded body: names and values encoded, pairs joined
// with & in call order, and the single header announcing the format.
TEST(HttpForm, TheDefaultHeaderSetIsTheFormContentTypeAlone) {
    const HttpForm form;
    EXPECT_EQ(form.headers(),
              (std::map<std::string, std::string>{{"Content-Type", "application/x-www-form-urlencoded"}}));
    EXPECT_EQ(form.data(), "");
}

TEST(HttpForm, FieldsAreEncodedAndJoinedInTheOrderAdded) {
    HttpForm form;
    form.AddField("email", "a.b_c-d*@x.com");
    form.AddField("note", "two words & more=1");
    form.AddField("id", -12);
    // Letters, digits and . _ - * pass unchanged, @ becomes %40, and the = inside the value
    // becomes %3D.
    EXPECT_EQ(form.data(), "email=a.b_c-d*%40x.com&note=two+words+%26+more%3D1&id=-12");
}

TEST(HttpForm, EncodingKeepsOnlyUnreservedCharacters) {
    struct Case {
        std::string text;
        std::string encoded;
    };
    // The zero-byte case gives its length explicitly, because a plain literal would end at that
    // byte.
    const std::vector<Case> cases = {
        {"", ""},
        {"AZaz09*-._", "AZaz09*-._"},
        {" ", "+"},
        {"+", "%2B"},
        {"~/?#", "%7E%2F%3F%23"},
        {"\r\n", "%0D%0A"},
        {std::string("\0\xff", 2), "%00%FF"},
        {"\xc3\xa9", "%C3%A9"},  // UTF-8 bytes one by one
    };
    for (const Case& c : cases) EXPECT_EQ(HttpForm::Encode(c.text), c.encoded) << c.encoded;
}

}  // namespace
}  // namespace velmora
