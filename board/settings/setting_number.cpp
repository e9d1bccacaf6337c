#include "settings/setting_number.h"

namespace board {
namespace {

// Any 64-bit value in hexadecimal, and more than any setting needs in decimal.
constexpr std::size_t MOST_DIGITS = 16;

} // namespace

std::optional<std::uint64_t> parseSettingNumber(std::string_view text) {
    unsigned base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty() || text.size() > MOST_DIGITS)
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            return std::nullopt;
        value = value * base + digit;
    }
    return value;
}

std::optional<std::int64_t> parseSignedSettingNumber(std::string_view text) {
    const bool negative = !text.empty() && text[0] == '-';
    if (negative)
        text.remove_prefix(1);
    const auto magnitude = parseSettingNumber(text);
    // Enough for every signed 32-bit value, so that each setting checks its own range.
    if (!magnitude || *magnitude > (std::uint64_t{1} << 32))
        return std::nullopt;
    return negative ? -static_cast<std::int64_t>(*magnitude) : static_cast<std::int64_t>(*magnitude);
}

} // namespace board
