// The one rule for hexadecimal numbers in a boot text, wherever they stand:
// the length and destination of a block, its words, its checksum.
//
// A number is an optional "0x" or "0X" and then one or more hexadecimal
// digits, of either case; "0x" with no digit behind it is not a number. Its
// value is kept to the low 64 bits, and whether it was larger is kept too,
// so that each caller applies its own limit: a word keeps its low 16 bits,
// a length must not pass 20000, a destination must fit in 32 bits, a
// checksum has at most four digits.
//
// A number is fed its characters as they come, in as many pieces as the
// text arrives in, so that one that crosses the end of a read buffer reads
// exactly as one that does not.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace hostload {

// The value of each hexadecimal digit, -1 for any other character: a table,
// because a boot text holds millions of digits.
inline constexpr auto HEX_DIGIT_VALUES = [] {
    std::array<std::int8_t, 256> values{};
    for (auto& value : values)
        value = -1;
    for (int c = 0; c < 10; ++c)
        values['0' + c] = static_cast<std::int8_t>(c);
    for (int c = 0; c < 6; ++c) {
        values['a' + c] = static_cast<std::int8_t>(10 + c);
        values['A' + c] = static_cast<std::int8_t>(10 + c);
    }
    return values;
}();

constexpr int hexDigitValue(unsigned char c) { return HEX_DIGIT_VALUES[c]; }

class HexNumber {
public:
    static constexpr std::size_t DIGITS_OF_64_BITS = 16;

    // Takes characters from the front of `text` while they continue the
    // number, and returns how many it took. Fewer than text.size() means
    // that the number has ended; all of them, that it may go on.
    std::size_t feed(std::string_view text);

    // At least one digit: a number.
    bool isNumber() const { return digits_ > 0; }
    bool hasPrefix() const { return hasPrefix_; }
    std::size_t digits() const { return digits_; }
    std::uint64_t value() const { return value_; } // the low 64 bits
    bool exceeds64Bits() const { return significantDigits_ > DIGITS_OF_64_BITS; }

private:
    enum class State { Start, LeadingZero, Digits };
    State state_ = State::Start;
    bool hasPrefix_ = false;
    std::size_t digits_ = 0;            // after the prefix
    std::size_t significantDigits_ = 0; // after leading zeros
    std::uint64_t value_ = 0;
};

// The number that `text` is, when all of it is one.
std::optional<HexNumber> parseWholeHexNumber(std::string_view text);

} // namespace hostload
