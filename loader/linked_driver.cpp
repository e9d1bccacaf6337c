/*
 * Passes each BoardDriver call straight to the linked library's function of the same name, and
 * hands its result back unchanged. Callers get one shared object through linkedDriver() and see
 * only the interface, not the library's header. The object keeps no state: the board and HPI
 * handles stay with the caller, who passes them in again.
 */
#include "linked_driver.h"

#include "evmdsk54x.h"

namespace hostload {
namespace {

class LinkedDriver final : public BoardDriver {
public:
    std::int32_t evmdsk54x_open(std::uint16_t port, std::int32_t second, std::int32_t third,
                                std::int32_t fourth) override {
        // The leading :: reaches the library's function. Without it the name would find this
        // member and the call would recurse without end; the same holds in the other overrides.
        return ::evmdsk54x_open(port, second, third, fourth);
    }
    std::uint32_t evmdsk54x_hpi_open(std::int32_t board) override { return ::evmdsk54x_hpi_open(board); }
    std::int32_t evmdsk54x_reset_dsp(std::int32_t board, std::int32_t option) override {
        return ::evmdsk54x_reset_dsp(board, option);
    }
    std::int32_t evmdsk54x_unreset_dsp(std::int32_t board, std::int32_t option) override {
        return ::evmdsk54x_unreset_dsp(board, option);
    }
    std::int32_t evmdsk54x_flash_access(std::int32_t board, std::int32_t enable) override {
        return ::evmdsk54x_flash_access(board, enable);
    }
    // The library's prototypes take the words through pointers that are not
    // const; it only reads them.
    std::int32_t evmdsk54x_hpi_write(std::uint32_t hpi, const std::uint16_t* words, std::int32_t* count,
                                     std::uint32_t destination, std::int32_t fifth,
                                     std::int32_t sixth) override {
        return ::evmdsk54x_hpi_write(hpi, const_cast<std::uint16_t*>(words), count, destination, fifth,
                                     sixth);
    }
    std::int32_t evmdsk54x_hpi_write_single(std::uint32_t hpi, const std::uint16_t* word,
                                            std::uint32_t location, std::int32_t fourth,
                                            std::int32_t fifth) override {
        return ::evmdsk54x_hpi_write_single(hpi, const_cast<std::uint16_t*>(word), location, fourth, fifth);
    }
    std::int32_t evmdsk54x_hpi_close(std::uint32_t hpi) override { return ::evmdsk54x_hpi_close(hpi); }
    std::int32_t evmdsk54x_close(std::int32_t board) override { return ::evmdsk54x_close(board); }
};

} // namespace

BoardDriver& linkedDriver() {
    // Built on the first call and kept until the program exits, so the reference stays valid
    // between calls and the caller does not own it.
    static LinkedDriver driver;
    return driver;
}

} // namespace hostload
