// The board's driver library, bound by hostload's main, behind
// BoardDriver: each of the nine calls goes through the address resolved for
// it. Only hostload's main makes one: everything else is handed a
// BoardDriver.
#pragma once

#include "driver/driver_search.h"
#include "load/board_driver.h"

namespace hostload {

class LibraryDriver final : public BoardDriver {
public:
    explicit LibraryDriver(BoundLibrary bound) : bound_(std::move(bound)) {}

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

private:
    template <typename Function, typename... Arguments>
    auto call(DriverFunction function, Arguments... arguments);

    BoundLibrary bound_;
};

} // namespace hostload
