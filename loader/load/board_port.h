// The port the board is opened at: the I/O base address of the parallel
// port (or of a PCIe card's) that the board is attached to, passed to
// evmdsk54x_open. 0x378 unless HOSTLOAD_PORT gives another.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace hostload {

inline constexpr const char* PORT_VARIABLE = "HOSTLOAD_PORT";
// A PC's first parallel port.
inline constexpr std::uint16_t DEFAULT_BOARD_PORT = 0x378;

struct BoardPort {
    std::uint16_t address = DEFAULT_BOARD_PORT;
    bool fromVariable = false; // else the default
};

// The port HOSTLOAD_PORT's value names (`value` null: the variable is
// unset, and so is it when empty), or nothing for a value that names none:
// it must be hexadecimal after 0x or 0X, or decimal without a leading
// zero, from 1 to 0xFFFF, the rule that the simulated board's setting
// follows too.
std::optional<BoardPort> boardPort(const char* value);
// What a refused value is told it should be.
std::string portWanted();

// "0x378, the default (HOSTLOAD_PORT sets another)", "0x278, from HOSTLOAD_PORT".
std::string describePort(const BoardPort& port);

// What follows a failed open: the port tried, and how to choose another.
std::string portHint(const BoardPort& port);

} // namespace hostload
