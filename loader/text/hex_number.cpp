/*
 * Builds a hexadecimal number one character at a time, with its state kept between calls so that a
 * prefix or digits split across two pieces read the same.
 */
#include "text/hex_number.h"

namespace hostload {

std::size_t HexNumber::feed(std::string_view text) {
    std::size_t taken = 0;
    for (; taken < text.size(); ++taken) {
        const auto c = static_cast<unsigned char>(text[taken]);
        if (state_ == State::LeadingZero && (c == 'x' || c == 'X') && !hasPrefix_) {
            // "0x": what went before was the prefix, not a digit.
            hasPrefix_ = true;
            digits_ = 0;
            state_ = State::Digits;
            continue;
        }
        const int digit = hexDigitValue(c);
        if (digit < 0)
            break;
        // Only a zero that comes first can open a prefix: in "00x1" the second zero moves on to
        // Digits, so the x ends the number after two digits.
        if (state_ == State::Start && digit == 0)
            state_ = State::LeadingZero;
        else
            state_ = State::Digits;
        ++digits_;
        if (value_ != 0 || digit != 0)
            ++significantDigits_;
        value_ = (value_ << 4) | static_cast<unsigned>(digit);
    }
    return taken;
}

std::optional<HexNumber> parseWholeHexNumber(std::string_view text) {
    HexNumber number;
    if (number.feed(text) != text.size() || !number.isNumber())
        return std::nullopt;
    return number;
}

} // namespace hostload
