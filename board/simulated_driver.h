// The simulated board behind the driver's nine functions, as the library
// answers them: the settings read at each open, the journal, the injected
// faults, and each call's result in the library's own values. The library's
// exported functions (driver_exports.cpp) forward to one of these for the
// whole process; tests and the fuzz targets make their own, with settings
// of their own. Its functions have the driver's names and the C functions'
// types, with the words of a write taken as const.
#pragma once

#include "call_journal.h"
#include "driver_function.h"
#include "settings/board_settings.h"
#include "simulated_board.h"

#include <array>
#include <cstdint>
#include <string>

namespace board {

class SimulatedDriver {
public:
    // The journal's path is read from `environment` now, the other settings
    // at every open, as the library reads the process environment.
    explicit SimulatedDriver(Environment environment);

    std::int32_t evmdsk54x_open(std::uint16_t port, std::int32_t setting1, std::int32_t setting2,
                                std::int32_t constant);
    std::uint32_t evmdsk54x_hpi_open(std::int32_t board);
    std::int32_t evmdsk54x_reset_dsp(std::int32_t board, std::int32_t constant);
    std::int32_t evmdsk54x_unreset_dsp(std::int32_t board, std::int32_t constant);
    std::int32_t evmdsk54x_flash_access(std::int32_t board, std::int32_t enable);
    std::int32_t evmdsk54x_hpi_write(std::uint32_t hpi, const std::uint16_t* words, std::int32_t* count,
                                     std::uint32_t destination, std::int32_t constant1,
                                     std::int32_t constant2);
    std::int32_t evmdsk54x_hpi_write_single(std::uint32_t hpi, const std::uint16_t* word,
                                            std::uint32_t location, std::int32_t constant1,
                                            std::int32_t constant2);
    std::int32_t evmdsk54x_hpi_close(std::uint32_t hpi);
    std::int32_t evmdsk54x_close(std::int32_t board);

    const SimulatedBoard& board() const { return board_; }

private:
    template <typename Result, typename Body>
    Result call(DriverFunction function, Result failure, const std::string& arguments, Body body);

    Environment environment_;
    SimulatedBoard board_;
    CallJournal journal_;
    InjectedFaults faults_; // from the last open that read good settings
    std::array<std::uint64_t, DRIVER_FUNCTION_COUNT> calls_{};
};

} // namespace board
