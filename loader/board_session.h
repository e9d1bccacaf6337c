// The connection to the board through its driver library: bringing it up
// (dsk_init), the HPI writes, and closing it (dsk_close). Every driver call
// and the text of its failure live here.
#pragma once

#include <cstdint>
#include <ostream>

namespace hostload {

// What the board is opened with.
inline constexpr std::uint16_t BOARD_PORT = 0x378; // the port the board is attached to
inline constexpr std::int32_t BOARD_OPEN_SECOND_ARG = 2;
inline constexpr std::int32_t BOARD_OPEN_THIRD_ARG = 1;

// The HPI boot completes when the entry address is written to this location.
inline constexpr std::uint16_t BOOT_ENTRY_ADDRESS = 0x0500;
inline constexpr std::uint32_t BOOT_ENTRY_LOCATION = 0x7F;

// The two handles that the driver hands out, as it last returned them.
struct BoardSession {
    std::int32_t BoardHandle = -1;
    std::uint32_t HpiHandle = 0;
};

// Each step prints its progress line before its driver call; the first one
// that fails prints "!! Error:" and its failure text and ends the sequence
// with -1. Nothing opened before a failure is closed again: the board is
// left as the failure found it. 0 on success.
int dsk_init(BoardSession& session, std::ostream& out);
int dsk_close(BoardSession& session, std::ostream& out);

// One block into DSP memory; " -- failed" on failure.
bool writeBlock(const BoardSession& session, std::uint16_t* words, std::int32_t* length,
                std::uint32_t destination, std::ostream& out);
// The entry address to its location, which starts the DSP; " -- failed" on failure.
bool writeEntryPoint(const BoardSession& session, std::uint16_t* entryValue, std::ostream& out);

} // namespace hostload
