// The board's driver library, bound by hostload's main, behind
// BoardDriver: each of the nine calls goes through the address resolved for
// it, the one place that calls the driver. Only hostload's main makes one:
// everything else is handed a BoardDriver.
#pragma once

#include "driver/driver_search.h"
#include "load/board_driver.h"

#include <chrono>
#include <optional>
#include <ostream>
#include <string>

namespace hostload {

// A C++ exception that a driver function let out: the call failed with it.
struct EscapedException {
    DriverFunction function;
    std::string what; // its what(), control characters escaped
};

class LibraryDriver final : public BoardDriver {
public:
    // `progress` is what the load prints onto: it is flushed before the
    // driver calls at which a user may be kept waiting.
    LibraryDriver(BoundLibrary bound, std::ostream& progress);

    std::int32_t evmdsk54x_open(std::uint16_t port, std::int32_t setting1, std::int32_t setting2,
                                std::int32_t constant) override;
    std::uint32_t evmdsk54x_hpi_open(std::int32_t board) override;
    std::int32_t evmdsk54x_reset_dsp(std::int32_t board, std::int32_t constant) override;
    std::int32_t evmdsk54x_unreset_dsp(std::int32_t board, std::int32_t constant) override;
    std::int32_t evmdsk54x_flash_access(std::int32_t board, std::int32_t enable) override;
    std::int32_t evmdsk54x_hpi_write(std::uint32_t hpi, const std::uint16_t* words, std::int32_t* count,
                                     std::uint32_t destination, std::int32_t constant1,
                                     std::int32_t constant2) override;
    std::int32_t evmdsk54x_hpi_write_single(std::uint32_t hpi, const std::uint16_t* word,
                                            std::uint32_t location, std::int32_t constant1,
                                            std::int32_t constant2) override;
    std::int32_t evmdsk54x_hpi_close(std::uint32_t hpi) override;
    std::int32_t evmdsk54x_close(std::int32_t board) override;

    // The exception that made a call fail, if one did.
    const std::optional<EscapedException>& escapedException() const { return escaped_; }

private:
    using Clock = std::chrono::steady_clock;

    template <typename Function, typename... Arguments>
    auto call(DriverFunction function, Arguments... arguments);
    void flushBefore(DriverFunction function);
    void keepTheDriversOwnOutputInOrder();

    BoundLibrary bound_;
    std::ostream& progress_;
    Clock::time_point lastFlush_;
    Clock::duration lastCallTook_{};
    std::optional<EscapedException> escaped_;
};

} // namespace hostload
