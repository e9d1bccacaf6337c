// Fuzzes the boot text reader by loading arbitrary text onto a simulated
// board in this process's memory.
#include "in_process_board.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto load = test_support::loadOnSimulatedBoard({reinterpret_cast<const char*>(data), size}, 0x1000);
    if (const auto* refusal = std::get_if<hostload::BootTextRefusal>(&load.result)) {
        if (refusal->line < 1 || refusal->reason.empty())
            std::abort(); // a refusal must say where and why
        if (load.started)
            std::abort(); // and the DSP must not start
    }
    return 0;
}
