// The connection to the board through its driver: bringing it up
// (dsk_init), the HPI writes, and closing it (dsk_close). Every driver call
// the load makes, with its constant arguments and what its failure is
// called, lives here.
#pragma once

#include "load/board_driver.h"
#include "load/board_port.h"
#include "load/load_failure.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>

namespace hostload {

// What the board is opened with besides its port (board_port.h): two
// settings whose meaning inside the driver is not documented where hostload
// can see it. They are the values the board is brought up with, passed
// unchanged on every run so that every driver sees the call it was written
// for; nothing in hostload depends on what they select.
inline constexpr std::int32_t BOARD_OPEN_SECOND_ARG = 2;
inline constexpr std::int32_t BOARD_OPEN_THIRD_ARG = 1;

// The HPI boot completes when the entry address is written to this location.
inline constexpr std::uint16_t BOOT_ENTRY_ADDRESS = 0x0500;
inline constexpr std::uint32_t BOOT_ENTRY_LOCATION = 0x7F;

// The first step's progress line: the session prints it before it opens the
// board, and hostload's main before a driver that cannot be bound fails
// that step.
inline constexpr const char* FIRST_STEP = "\n**   Initializing DSK communication channel";

// One board for one run, owned by whoever runs the load. It holds the two
// handles as the driver last returned them, also after a failed open.
class BoardSession {
public:
    BoardSession(BoardDriver& driver, std::ostream& out, BoardPort port)
        : driver_(driver), out_(out), port_(port) {}
    BoardSession(const BoardSession&) = delete;
    BoardSession& operator=(const BoardSession&) = delete;

    // Each operation gives nothing when it succeeded, else its failure for
    // the caller to print.
    //
    // Each step of the sequences prints its progress line before its driver
    // call, so that a user sees the step a driver hangs in; the first one
    // that fails ends the sequence. Nothing opened before a failure is
    // closed again: the board is left as the failure found it. A failed
    // open also says at which port the board was looked for.
    std::optional<LoadFailure> dsk_init();
    std::optional<LoadFailure> dsk_close();

    // One block into DSP memory, all of it but a word at
    // BOOT_ENTRY_LOCATION, which only the entry write sets.
    std::optional<LoadFailure> writeBlock(std::span<const std::uint16_t> words, std::uint32_t destination);
    // The entry address to its location, which starts the DSP.
    std::optional<LoadFailure> writeEntryPoint();

private:
    struct Step;
    std::optional<LoadFailure> runSteps(std::span<const Step> steps);
    bool hpiWrite(std::span<const std::uint16_t> words, std::uint32_t destination);

    BoardDriver& driver_;
    std::ostream& out_;
    BoardPort port_;
    std::int32_t boardHandle_ = -1;
    std::uint32_t hpiHandle_ = 0;
};

} // namespace hostload
