#include "host/shown_path.h"

#include <cstddef>

namespace hostload {
namespace {

void appendEscaped(std::string& shown, unsigned char byte) {
    constexpr char DIGITS[] = "0123456789ABCDEF";
    shown += {'\\', 'x', DIGITS[byte >> 4], DIGITS[byte & 0xF]};
}

constexpr unsigned char FIRST_NOT_ASCII = 0x80;
// The C1 controls are 0x80 to 0x9F as bytes, U+0080 to U+009F as characters.
constexpr unsigned char FIRST_AFTER_C1 = 0xA0;
// The lead byte of U+0080 to U+00BF in UTF-8.
constexpr unsigned char LEAD_OF_C1 = 0xC2;

// The C0 controls and DEL: the control characters of ASCII.
constexpr bool isAsciiControl(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// How many bytes the well-formed UTF-8 character at the start of `text`
// takes, or 0 when it does not start with one. Overlong forms and
// surrogates are not well formed.
std::size_t utf8Length(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        secondLow = lead == 0xE0 ? 0xA0 : 0x80;
        secondHigh = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        secondLow = lead == 0xF0 ? 0x90 : 0x80;
        secondHigh = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < secondLow || byte(1) > secondHigh)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (!isContinuation(byte(i)))
            return 0;
    return length;
}

} // namespace

std::string shownPath(std::string_view name) {
    std::string shown;
    for (std::size_t at = 0; at < name.size();) {
        const auto byte = static_cast<unsigned char>(name[at]);
        if (byte < FIRST_NOT_ASCII) {
            if (isAsciiControl(byte))
                appendEscaped(shown, byte);
            else
                shown += name[at];
            ++at;
            continue;
        }
        const std::size_t length = utf8Length(name.substr(at));
        if (length == 0) {
            // A byte of no UTF-8 character: a C1 control to a terminal
            // that reads bytes, and escaped as one.
            if (byte < FIRST_AFTER_C1)
                appendEscaped(shown, byte);
            else
                shown += name[at];
            ++at;
            continue;
        }
        // U+0080 to U+009F, the C1 controls, are 0xC2 0x80 to 0xC2 0x9F.
        const bool control = byte == LEAD_OF_C1 && static_cast<unsigned char>(name[at + 1]) < FIRST_AFTER_C1;
        for (std::size_t i = 0; i < length; ++i) {
            if (control)
                appendEscaped(shown, static_cast<unsigned char>(name[at + i]));
            else
                shown += name[at + i];
        }
        at += length;
    }
    return shown;
}

std::string displayPath(const std::filesystem::path& path) {
    const auto text = path.u8string();
    return shownPath(std::string(text.begin(), text.end()));
}

} // namespace hostload
