/*
 * Works byte by byte: 0x20-0x7E and 0xA0 upwards pass unchanged, and the rest become four
 * characters, as 0x1B becomes \x1B.
 */
#include "shown_path.h"

namespace hostload {

std::string shownPath(std::string_view path) {
    std::string shown;
    for (const char c : path) {
        // Where char is signed, bytes from 0x80 would be negative and give wrong comparisons and
        // digit indexes.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F && (byte < 0x80 || byte >= 0xA0)) {
            shown += c;
            continue;
        }
        constexpr char DIGITS[] = "0123456789ABCDEF";
        shown += {'\\', 'x', DIGITS[byte >> 4], DIGITS[byte & 0xF]};
    }
    return shown;
}

} // namespace hostload
