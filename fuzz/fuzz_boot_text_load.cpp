// Fuzzes the boot text reader by loading arbitrary text onto a simulated
// board in this process's memory.
#include "boot_loader.h"
#include "discard_stream.h"
#include "simulated_driver.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::istringstream bootText(text);
    DiscardStream out;
    board::SimulatedDriver driver(board::environmentOf({}));
    hostload::BootTextReader reader(bootText);
    hostload::BoardSession session(driver, out);
    const hostload::LoadResult result = hostload::loadBootText(reader, session, out);
    if (const auto* refusal = std::get_if<hostload::BootTextRefusal>(&result))
        if (refusal->line < 1 || refusal->reason.empty())
            std::abort(); // a refusal must say where and why
    return 0;
}
