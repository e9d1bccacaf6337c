// How hostload prints a path: control characters escaped, whether a byte
// of their own or encoded in UTF-8, every other character kept whole.
#include "host/shown_path.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

TEST(ShownPath, KeepsEachWholeCharacterAndEscapesEveryControl) {
    struct Case {
        const char* what;
        std::string path;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"ASCII", "boot.c", "boot.c"},
        {"C0 controls and DEL", "a\x1B[2J\n\x7F", "a\\x1B[2J\\x0A\\x7F"},
        {"a 2-byte character", "\xC3\xA9.c", "\xC3\xA9.c"},
        {"a 4-byte character, kept whole", "\xF0\x9F\x98\x80.c", "\xF0\x9F\x98\x80.c"},
        {"a C1 control in UTF-8, both bytes escaped",
         "a\xC2\x9B"
         "b",
         "a\\xC2\\x9Bb"},
        {"the first character past the C1 controls", "\xC2\xA0", "\xC2\xA0"},
        {"a C1 control as a byte of its own", "a\x9B", "a\\x9B"},
        // A lead byte whose third byte is no continuation: a character of
        // none, each byte judged on its own.
        {"a bad third byte",
         "\xE2\x82"
         "A",
         "\xE2\\x82A"},
        {"a bad fourth byte",
         "\xF0\x9F\x98"
         "A",
         "\xF0\\x9F\\x98A"},
        // Cut at the end of the path: nothing past it is read.
        {"a 3-byte character cut after two", "a\xE2\x82", "a\xE2\\x82"},
        {"a 4-byte character cut after three", "a\xF0\x9F\x98", "a\xF0\\x9F\\x98"},
        // The second byte at either bound of its range, and one past it.
        {"E0: the lowest second byte", "\xE0\xA0\x80", "\xE0\xA0\x80"},
        {"E0: an overlong form", "\xE0\x9F\xBF", "\xE0\\x9F\xBF"},
        {"ED: the highest second byte", "\xED\x9F\xBF", "\xED\x9F\xBF"},
        {"ED: a surrogate", "\xED\xA0\x80", "\xED\xA0\\x80"},
        {"F0: the lowest second byte", "\xF0\x90\x80\x80", "\xF0\x90\x80\x80"},
        {"F0: an overlong form", "\xF0\x8F\xBF\xBF", "\xF0\\x8F\xBF\xBF"},
        {"F4: the highest second byte", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        {"F4: past U+10FFFF", "\xF4\x90\x80\x80", "\xF4\\x90\\x80\\x80"},
        {"E1: the highest second byte", "\xE1\xBF\xBF", "\xE1\xBF\xBF"},
        {"E1: a second byte past it", "\xE1\xC0\x80", "\xE1\xC0\\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Continuation bytes past the path's end, which no reading may take.
        const std::string buffer = c.path + "\x80\x80\x80";
        EXPECT_EQ(hostload::shownPath(std::string_view(buffer).substr(0, c.path.size())), c.shown);
    }
}

} // namespace
