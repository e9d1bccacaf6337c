// The simulated board in this process, behind hostload's BoardDriver: no
// process is started and no file written, so that a sweep of thousands of
// loads, or a fuzz target, runs in moments. The board and hostload share
// no code: this adapter is the one place where code of the two meets.
#pragma once

#include "load/board_driver.h"
#include "load/boot_loader.h"
#include "simulated_driver.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace test_support {

// Each of the nine functions handed on to the board's own SimulatedDriver.
class InProcessBoard final : public hostload::BoardDriver {
public:
    explicit InProcessBoard(board::Environment environment) : driver_(std::move(environment)) {}

    std::int32_t evmdsk54x_open(std::uint16_t port, std::int32_t setting1, std::int32_t setting2,
                                std::int32_t constant) override {
        return driver_.evmdsk54x_open(port, setting1, setting2, constant);
    }
    std::uint32_t evmdsk54x_hpi_open(std::int32_t board) override {
        return driver_.evmdsk54x_hpi_open(board);
    }
    std::int32_t evmdsk54x_reset_dsp(std::int32_t board, std::int32_t constant) override {
        return driver_.evmdsk54x_reset_dsp(board, constant);
    }
    std::int32_t evmdsk54x_unreset_dsp(std::int32_t board, std::int32_t constant) override {
        return driver_.evmdsk54x_unreset_dsp(board, constant);
    }
    std::int32_t evmdsk54x_flash_access(std::int32_t board, std::int32_t enable) override {
        return driver_.evmdsk54x_flash_access(board, enable);
    }
    std::int32_t evmdsk54x_hpi_write(std::uint32_t hpi, const std::uint16_t* words, std::int32_t* count,
                                     std::uint32_t destination, std::int32_t constant1,
                                     std::int32_t constant2) override {
        return driver_.evmdsk54x_hpi_write(hpi, words, count, destination, constant1, constant2);
    }
    std::int32_t evmdsk54x_hpi_write_single(std::uint32_t hpi, const std::uint16_t* word,
                                            std::uint32_t location, std::int32_t constant1,
                                            std::int32_t constant2) override {
        return driver_.evmdsk54x_hpi_write_single(hpi, word, location, constant1, constant2);
    }
    std::int32_t evmdsk54x_hpi_close(std::uint32_t hpi) override { return driver_.evmdsk54x_hpi_close(hpi); }
    std::int32_t evmdsk54x_close(std::int32_t board) override { return driver_.evmdsk54x_close(board); }

    const board::SimulatedBoard& board() const { return driver_.board(); }

private:
    board::SimulatedDriver driver_;
};

struct BoardLoad {
    hostload::LoadResult result;
    std::string output;                 // what the load printed
    std::string warnings;               // and what it warned of
    std::vector<std::uint16_t> memory;  // the board's memory after the load
    bool started = false;               // whether the DSP was started
    std::uint64_t writesAfterStart = 0; // HPI writes after the start: a load must start it last
};

// A boot text loaded by hostload's own loader onto an InProcessBoard of
// `memoryWords` words.
BoardLoad loadOnSimulatedBoard(hostload::ByteSource& bootText, std::uint32_t memoryWords);
BoardLoad loadOnSimulatedBoard(std::string_view bootText, std::uint32_t memoryWords);

} // namespace test_support
