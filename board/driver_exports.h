// The nine functions that the simulated board's library exports, as a
// board maker's library declares them: C names and types, handles as
// opaque 32-bit values, counts and addresses in 16-bit DSP words.
// evmdsk54x_open fails with -1, evmdsk54x_hpi_open with 0, every other
// function with 0 (and succeeds with 1). Beside them, one line of text
// that says what this library is, for a program that looks it up by name
// to tell the simulation from a board's driver wherever the file lies.
//
// The build gives EVMDSK54X_EXPORT, the host's attribute that exports a
// function from a shared library, and EVMDSK54X_CALL, the calling
// convention (stdcall for the 32-bit Windows builds that take it, else
// empty: the host's one convention). See board/CMakeLists.txt.
#pragma once

#include <cstdint>

extern "C" {

// NOLINTNEXTLINE(readability-identifier-naming): the name that programs look up.
EVMDSK54X_EXPORT extern const char evmdsk54x_simulated_board[];

EVMDSK54X_EXPORT std::int32_t EVMDSK54X_CALL evmdsk54x_open(std::uint16_t port, std::int32_t setting1,
                                                            std::int32_t setting2, std::int32_t constant);
EVMDSK54X_EXPORT std::uint32_t EVMDSK54X_CALL evmdsk54x_hpi_open(std::int32_t board);
EVMDSK54X_EXPORT std::int32_t EVMDSK54X_CALL evmdsk54x_reset_dsp(std::int32_t board, std::int32_t constant);
EVMDSK54X_EXPORT std::int32_t EVMDSK54X_CALL evmdsk54x_unreset_dsp(std::int32_t board, std::int32_t constant);
EVMDSK54X_EXPORT std::int32_t EVMDSK54X_CALL evmdsk54x_flash_access(std::int32_t board, std::int32_t enable);
EVMDSK54X_EXPORT std::int32_t EVMDSK54X_CALL evmdsk54x_hpi_write(std::uint32_t hpi, std::uint16_t* words,
                                                                 std::int32_t* count,
                                                                 std::uint32_t destination,
                                                                 std::int32_t constant1,
                                                                 std::int32_t constant2);
EVMDSK54X_EXPORT std::int32_t EVMDSK54X_CALL evmdsk54x_hpi_write_single(std::uint32_t hpi,
                                                                        std::uint16_t* word,
                                                                        std::uint32_t location,
                                                                        std::int32_t constant1,
                                                                        std::int32_t constant2);
EVMDSK54X_EXPORT std::int32_t EVMDSK54X_CALL evmdsk54x_hpi_close(std::uint32_t hpi);
EVMDSK54X_EXPORT std::int32_t EVMDSK54X_CALL evmdsk54x_close(std::int32_t board);

} // extern "C"
