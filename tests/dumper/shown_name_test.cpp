// Names as the listing and every message print them, in this process: a
// control character escaped, a well-formed UTF-8 character kept whole, and
// the bytes of a malformed one taken one by one, never read past the
// name's end.
#include "listing/shown_name.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

TEST(ShownName, KeepsWholeCharactersAndEscapesControls) {
    struct Case {
        const char* why;
        std::string name;
        std::string shown;
    };
    // Each byte of a malformed character stands alone: a C1 byte
    // (0x80-0x9F) escaped, any other byte from 0xA0 on kept as it is.
    const std::vector<Case> cases = {
        {"C0 and DEL", "a\tb\x7F", "a\\x09b\\x7F"},
        {"a C1 control in UTF-8, beside a letter that stays", "\xC2\x9B\xC2\xA0", "\\xC2\\x9B\xC2\xA0"},
        {"a 4-byte character", "a\xF0\x9F\x98\x80z", "a\xF0\x9F\x98\x80z"},
        {"a 3-byte character with a bad third byte",
         "\xE2\x82"
         "A",
         "\xE2\\x82"
         "A"},
        {"a 4-byte character with a bad third byte",
         "\xF0\x9F"
         "A\x80",
         "\xF0\\x9F"
         "A\\x80"},
        {"a 4-byte character with a bad fourth byte",
         "\xF0\x9F\x98"
         "A",
         "\xF0\\x9F\\x98"
         "A"},
        // The second byte at each bound of its range, and one past it.
        {"E0: A0, the lowest", "\xE0\xA0\x80", "\xE0\xA0\x80"},
        {"E0: 9F, overlong", "\xE0\x9F\x80", "\xE0\\x9F\\x80"},
        {"E0: BF, the highest", "\xE0\xBF\xBF", "\xE0\xBF\xBF"},
        {"E0: C0", "\xE0\xC0\x80", "\xE0\xC0\\x80"},
        {"ED: 80, the lowest", "\xED\x80\x80", "\xED\x80\x80"},
        {"ED: 7F", "\xED\x7F", "\xED\\x7F"},
        {"ED: 9F, the highest", "\xED\x9F\xBF", "\xED\x9F\xBF"},
        {"ED: A0, a surrogate", "\xED\xA0\x80", "\xED\xA0\\x80"},
        {"F0: 90, the lowest", "\xF0\x90\x80\x80", "\xF0\x90\x80\x80"},
        {"F0: 8F, overlong", "\xF0\x8F\xBF\xBF", "\xF0\\x8F\xBF\xBF"},
        {"F0: BF, the highest", "\xF0\xBF\xBF\xBF", "\xF0\xBF\xBF\xBF"},
        {"F0: C0", "\xF0\xC0\x80\x80", "\xF0\xC0\\x80\\x80"},
        {"F4: 80, the lowest", "\xF4\x80\x80\x80", "\xF4\x80\x80\x80"},
        {"F4: 7F", "\xF4\x7F\x80\x80", "\xF4\\x7F\\x80\\x80"},
        {"F4: 8F, the highest (U+10FFFF)", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        {"F4: 90, past U+10FFFF", "\xF4\x90\x80\x80", "\xF4\\x90\\x80\\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(secdump::shownName(c.name), c.shown);
    }
}

TEST(ShownName, ACharacterCutByTheNamesEndIsNotReadPastIt) {
    // The bytes after the name's end would complete the character.
    struct Case {
        std::string bytes;
        std::size_t nameSize;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"\xC3\xB6", 1, "\xC3"},
        {"\xE2\x82\xAC", 2, "\xE2\\x82"},
        {"\xF0\x9F\x98\x80", 3, "\xF0\\x9F\\x98"},
        {"\xF0\x9F\x98\x80", 1, "\xF0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nameSize);
        EXPECT_EQ(secdump::shownName(std::string_view(c.bytes).substr(0, c.nameSize)), c.shown);
    }
}

} // namespace
