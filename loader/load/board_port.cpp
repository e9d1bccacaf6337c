/*
 * Turns the text of a port setting into a checked 16-bit address, and words that address for the
 * user. The fromVariable flag set while parsing later decides whether describePort and portHint
 * call the port a default or a choice.
 */
#include "load/board_port.h"

#include <array>
#include <cstdio>
#include <string_view>

namespace hostload {
namespace {

constexpr std::uint32_t MOST_PORT = 0xFFFF;

// The bases a PC's parallel ports usually have, for the hint.
constexpr std::array<std::uint16_t, 3> USUAL_PORTS = {0x378, 0x278, 0x3BC};

std::string hexPort(std::uint16_t address) {
    // Room for the longest result, "0xFFFF", and its terminating null: 7 characters.
    char text[8];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(address));
    return text;
}

int digitValue(char c, unsigned base) {
    int value = -1;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
        value = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
    return value;
}

} // namespace

std::optional<BoardPort> boardPort(const char* value) {
    if (!value || !*value)
        return BoardPort{};
    const std::string_view text(value);
    // A bare "0x" is too short to count as hexadecimal, so it is read as decimal and refused at
    // the x.
    const bool hexadecimal = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const unsigned base = hexadecimal ? 16 : 10;
    std::uint32_t address = 0;
    for (const char c : hexadecimal ? text.substr(2) : text) {
        // Signs, spaces and trailing characters give -1 too, so the whole text must be digits.
        const int digit = digitValue(c, base);
        if (digit < 0)
            return std::nullopt;
        // "0x278" goes 0x2, 0x27, 0x278; "632" reaches the same address through 6, 63, 632.
        address = address * base + static_cast<std::uint32_t>(digit);
        if (address > MOST_PORT)
            return std::nullopt; // before it could grow past 32 bits
    }
    if (address == 0)
        return std::nullopt;
    return BoardPort{static_cast<std::uint16_t>(address), true};
}

std::string describePort(const BoardPort& port) {
    return hexPort(port.address) + (port.fromVariable
                                        ? std::string(", from ") + PORT_VARIABLE
                                        : std::string(", the default (") + PORT_VARIABLE + " sets another)");
}

std::string portHint(const BoardPort& port) {
    std::string others;
    // The port just tried is left out: after 0x378 the hint offers "0x278, 0x3BC, ", whose last
    // comma leads into the "or" below.
    for (const std::uint16_t usual : USUAL_PORTS)
        if (usual != port.address)
            others += hexPort(usual) + ", ";
    return "The board was looked for at port " + hexPort(port.address) +
           (port.fromVariable ? std::string(" (from ") + PORT_VARIABLE + ")"
                              : std::string(" (the default)")) +
           "; if it is attached elsewhere (" + others + "or the base a PCIe card was given), set " +
           PORT_VARIABLE + " to that port's I/O base address.";
}

} // namespace hostload
