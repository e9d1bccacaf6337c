// The connection to the board through its driver: bringing it up
// (dsk_init), the HPI writes, and closing it (dsk_close). Every driver call
// the load makes, and the text of its failure, lives here.
#pragma once

#include "board_driver.h"

#include <cstdint>
#include <ostream>
#include <span>
#include <string>

namespace hostload {

// What the board is opened with: the I/O base address of the port the board
// is attached to (0x378, a PC's first parallel port), and two settings
// whose meaning inside the driver is not documented where hostload can see
// it. They are the values the board is brought up with, passed unchanged on
// every run so that every driver sees the call it was written for; nothing
// in hostload depends on what they select.
inline constexpr std::uint16_t BOARD_PORT = 0x378;
inline constexpr std::int32_t BOARD_OPEN_SECOND_ARG = 2;
inline constexpr std::int32_t BOARD_OPEN_THIRD_ARG = 1;

// The HPI boot completes when the entry address is written to this location.
inline constexpr std::uint16_t BOOT_ENTRY_ADDRESS = 0x0500;
inline constexpr std::uint32_t BOOT_ENTRY_LOCATION = 0x7F;

// One board for one run, owned by whoever runs the load. It holds the two
// handles as the driver last returned them, also after a failed open.
class BoardSession {
public:
    BoardSession(BoardDriver& driver, std::ostream& out) : driver_(driver), out_(out) {}
    BoardSession(const BoardSession&) = delete;
    BoardSession& operator=(const BoardSession&) = delete;

    // Every operation prints its own report on failure and returns 0 or -1.
    //
    // Each step of the sequences prints its progress line before its driver
    // call; the first one that fails prints "!! Error:" and its failure text
    // and ends the sequence. Nothing opened before a failure is closed
    // again: the board is left as the failure found it. dsk_init binds the
    // driver first, after the first progress line: a driver that cannot be
    // bound fails that step with its own account, and nothing of it is called.
    int dsk_init();
    int dsk_close();

    // One block into DSP memory, all of it but a word at
    // BOOT_ENTRY_LOCATION, which only the entry write sets; " -- failed"
    // on failure.
    int writeBlock(std::span<const std::uint16_t> words, std::uint32_t destination);
    // The entry address to its location, which starts the DSP; " -- failed" on failure.
    int writeEntryPoint();

private:
    struct Step;
    int runSteps(std::span<const Step> steps);
    bool hpiWrite(std::span<const std::uint16_t> words, std::uint32_t destination);

    BoardDriver& driver_;
    std::ostream& out_;
    std::int32_t BoardHandle_ = -1;
    std::uint32_t HpiHandle_ = 0;
    std::string bindProblem_;
};

} // namespace hostload
