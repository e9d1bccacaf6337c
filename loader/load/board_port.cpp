/*
 * Turns the port variable's raw text into a BoardPort and words the messages about it. An unset
 * variable and a refused value stay apart: the first gives the default port, the second nothing.
 * The fromVariable flag set here later picks the wording in describePort and portHint.
 */
#include "load/board_port.h"

#include "port_value.h"

#include <array>
#include <cstdio>

namespace hostload {
namespace {

// The bases a PC's parallel ports usually have, for the hint.
constexpr std::array<std::uint16_t, 3> USUAL_PORTS = {0x378, 0x278, 0x3BC};

std::string hexPort(std::uint16_t address) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(address));
    return text;
}

} // namespace

std::optional<BoardPort> boardPort(const char* value) {
    if (!value || !*value)
        return BoardPort{};
    const auto address = port_value::parse(value);
    if (!address)
        return std::nullopt;
    // The flag tells where the address came from, not whether it differs: a variable set to 0x378
    // is still described as coming from HOSTLOAD_PORT.
    return BoardPort{*address, true};
}

std::string portWanted() {
    return std::string("the I/O base address of the board's port is wanted, ") + port_value::WANTED;
}

std::string describePort(const BoardPort& port) {
    return hexPort(port.address) + (port.fromVariable
                                        ? std::string(", from ") + PORT_VARIABLE
                                        : std::string(", the default (") + PORT_VARIABLE + " sets another)");
}

std::string portHint(const BoardPort& port) {
    std::string others;
    // The port already tried is left out: after 0x378 the hint offers 0x278 and 0x3BC, after an
    // unlisted port all three.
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
