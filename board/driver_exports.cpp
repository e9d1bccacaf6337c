// The nine functions of the driver library, and the line that says what it
// is: one simulated board for the whole process, with its settings, journal
// and faults from the process environment.
#include "driver_exports.h"

#include "simulated_driver.h"

#include <cstdio>
#include <cstdlib>

namespace {

const char* environmentValue(const char* name) { return std::getenv(name); }

board::SimulatedDriver& driver() {
    static board::SimulatedDriver instance(environmentValue);
    return instance;
}

// Once, at the first open: whoever runs the load must be able to tell a
// run on the simulation from one on the board.
void sayWhatThisIs() {
    static bool said = false;
    if (said)
        return;
    said = true;
    const std::string memory = board::memoryPath(environmentValue);
    const std::string where = memory.empty()
                                  ? "the DSP's memory lasts for this run only"
                                  : "the DSP's memory is the file " + memory + " (EVMDSK54X_MEMORY)";
    std::fprintf(stderr, "evmdsk54x: the simulated board, not a board's driver: no hardware is touched; %s\n",
                 where.c_str());
}

// Each exported function's work, with nothing thrown let out: no exception
// may cross into the program that called, which may be C, or C++ with a
// runtime of its own. Only running out of memory throws here; the call
// then fails with the function's failure value.
template <typename Result, typename Work> Result guarded(Result failure, Work work) noexcept {
    try {
        return work();
    } catch (...) {
        return failure;
    }
}

} // namespace

// C names, as driver_exports.h declares them.
const char evmdsk54x_simulated_board[] = "the simulated board: no hardware is touched";

std::int32_t EVMDSK54X_CALL evmdsk54x_open(std::uint16_t port, std::int32_t setting1, std::int32_t setting2,
                                           std::int32_t constant) {
    return guarded(std::int32_t{-1}, [&] {
        sayWhatThisIs();
        return driver().evmdsk54x_open(port, setting1, setting2, constant);
    });
}

std::uint32_t EVMDSK54X_CALL evmdsk54x_hpi_open(std::int32_t board) {
    return guarded(std::uint32_t{0}, [&] { return driver().evmdsk54x_hpi_open(board); });
}

std::int32_t EVMDSK54X_CALL evmdsk54x_reset_dsp(std::int32_t board, std::int32_t constant) {
    return guarded(std::int32_t{0}, [&] { return driver().evmdsk54x_reset_dsp(board, constant); });
}

std::int32_t EVMDSK54X_CALL evmdsk54x_unreset_dsp(std::int32_t board, std::int32_t constant) {
    return guarded(std::int32_t{0}, [&] { return driver().evmdsk54x_unreset_dsp(board, constant); });
}

std::int32_t EVMDSK54X_CALL evmdsk54x_flash_access(std::int32_t board, std::int32_t enable) {
    return guarded(std::int32_t{0}, [&] { return driver().evmdsk54x_flash_access(board, enable); });
}

std::int32_t EVMDSK54X_CALL evmdsk54x_hpi_write(std::uint32_t hpi, std::uint16_t* words, std::int32_t* count,
                                                std::uint32_t destination, std::int32_t constant1,
                                                std::int32_t constant2) {
    return guarded(std::int32_t{0}, [&] {
        return driver().evmdsk54x_hpi_write(hpi, words, count, destination, constant1, constant2);
    });
}

std::int32_t EVMDSK54X_CALL evmdsk54x_hpi_write_single(std::uint32_t hpi, std::uint16_t* word,
                                                       std::uint32_t location, std::int32_t constant1,
                                                       std::int32_t constant2) {
    return guarded(std::int32_t{0}, [&] {
        return driver().evmdsk54x_hpi_write_single(hpi, word, location, constant1, constant2);
    });
}

std::int32_t EVMDSK54X_CALL evmdsk54x_hpi_close(std::uint32_t hpi) {
    return guarded(std::int32_t{0}, [&] { return driver().evmdsk54x_hpi_close(hpi); });
}

std::int32_t EVMDSK54X_CALL evmdsk54x_close(std::int32_t board) {
    return guarded(std::int32_t{0}, [&] { return driver().evmdsk54x_close(board); });
}
