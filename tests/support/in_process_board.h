// A boot text loaded by hostload's own loader onto a simulated board in
// this process: no process is started and no file written, so that a sweep
// of thousands of loads, or a fuzz target, runs in moments.
#pragma once

#include "load/boot_loader.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

struct BoardLoad {
    hostload::LoadResult result;
    std::string output;                 // what the load printed
    std::vector<std::uint16_t> memory;  // the board's memory after the load
    bool started = false;               // whether the DSP was started
    std::uint64_t writesAfterStart = 0; // HPI writes after the start: a load must start it last
};

BoardLoad loadOnSimulatedBoard(std::string_view bootText, std::uint32_t memoryWords);

} // namespace test_support
