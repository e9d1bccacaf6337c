// The board's driver library as the load sees it: its nine functions, named
// and typed as the library has them, behind one small interface. hostload's
// main binds the library before the board is opened and hands it over as a
// LibraryDriver; tests and the fuzz targets hand over a simulated board in
// their own process, or a recording fake.
#pragma once

#include <cstdint>

namespace hostload {

// NOLINTBEGIN(readability-identifier-naming): the driver's own names.
class BoardDriver {
public:
    virtual ~BoardDriver() = default;

    // -1 on failure, else the board handle.
    virtual std::int32_t evmdsk54x_open(std::uint16_t port, std::int32_t setting1, std::int32_t setting2,
                                        std::int32_t constant) = 0;
    // 0 on failure, else the HPI handle.
    virtual std::uint32_t evmdsk54x_hpi_open(std::int32_t board) = 0;
    // The rest: 0 on failure.
    virtual std::int32_t evmdsk54x_reset_dsp(std::int32_t board, std::int32_t constant) = 0;
    virtual std::int32_t evmdsk54x_unreset_dsp(std::int32_t board, std::int32_t constant) = 0;
    virtual std::int32_t evmdsk54x_flash_access(std::int32_t board, std::int32_t enable) = 0;
    // `count` words from `words` to DSP memory from `destination` on. The
    // driver reads the count through its pointer.
    virtual std::int32_t evmdsk54x_hpi_write(std::uint32_t hpi, const std::uint16_t* words,
                                             std::int32_t* count, std::uint32_t destination,
                                             std::int32_t constant1, std::int32_t constant2) = 0;
    virtual std::int32_t evmdsk54x_hpi_write_single(std::uint32_t hpi, const std::uint16_t* word,
                                                    std::uint32_t location, std::int32_t constant1,
                                                    std::int32_t constant2) = 0;
    virtual std::int32_t evmdsk54x_hpi_close(std::uint32_t hpi) = 0;
    virtual std::int32_t evmdsk54x_close(std::int32_t board) = 0;
};
// NOLINTEND(readability-identifier-naming)

} // namespace hostload
