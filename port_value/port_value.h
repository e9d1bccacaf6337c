// The one rule for a port's I/O base address as a person writes it in the
// environment: hostload's HOSTLOAD_PORT, and EVMDSK54X_PORT, the port at
// which the simulated board answers. The two programs share nothing else:
// this header holds the rule and its words alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace port_value {

// How a refused value should be written.
inline constexpr const char* WANTED =
    "in hexadecimal after 0x (0x278) or in decimal without a leading zero (632), from 1 to 0xFFFF";

// The address `text` names, or nothing: hexadecimal after 0x or 0X, where
// leading zeros are taken (0x0378), or decimal without a leading zero,
// from 1 to 0xFFFF, with nothing before or after it. A decimal value with
// a leading zero (0378) is refused, not read as decimal: it is most likely
// a hexadecimal port with its x left out, and would name another port.
constexpr std::optional<std::uint16_t> parse(std::string_view text) {
    constexpr std::uint32_t MOST = 0xFFFF;
    const bool hexadecimal = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    if (hexadecimal)
        text.remove_prefix(2);
    else if (text.empty() || text[0] == '0')
        return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : text) {
        std::uint32_t digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<std::uint32_t>(c - '0');
        else if (hexadecimal && c >= 'a' && c <= 'f')
            digit = static_cast<std::uint32_t>(c - 'a' + 10);
        else if (hexadecimal && c >= 'A' && c <= 'F')
            digit = static_cast<std::uint32_t>(c - 'A' + 10);
        else
            return std::nullopt;
        value = value * (hexadecimal ? 16 : 10) + digit;
        if (value > MOST)
            return std::nullopt; // before it could grow past 32 bits
    }
    if (value == 0)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

} // namespace port_value
