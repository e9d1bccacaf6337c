// Fuzzes the boot text reader by loading arbitrary text onto a simulated
// board in this process's memory.
#include "in_process_board.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto load = test_support::loadOnSimulatedBoard({reinterpret_cast<const char*>(data), size}, 0x1000);
    if (load.writesAfterStart != 0)
        std::abort(); // the DSP starts with the last write, never before
    const auto* failure = std::get_if<hostload::LoadFailure>(&load.result);
    if (const auto* refusal =
            failure && failure->kind == hostload::LoadFailure::Kind::Refusal ? failure : nullptr) {
        // A refusal must say where and why; only a text without blocks is
        // refused as a whole.
        const bool blockWritten = load.output.find("Writing data section") != std::string::npos;
        if (refusal->text.empty() || (refusal->line == hostload::WHOLE_TEXT && blockWritten))
            std::abort();
        if (load.started)
            std::abort(); // and the DSP must not start
    }
    return 0;
}
