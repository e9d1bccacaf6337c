// Fuzzes the boot text reader by loading arbitrary text onto the simulated
// board in this process's memory.
#include "boot_loader.h"
#include "discard_stream.h"
#include "evmdsk54x.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::istringstream bootText(text);
    DiscardStream out;
    const hostload::LoadOutcome outcome = hostload::loadBootText(bootText, out);
    if (outcome.status == hostload::LoadStatus::Refused &&
        (!outcome.refusal || outcome.refusal->line < 1 || outcome.refusal->reason.empty()))
        std::abort(); // a refusal must say where and why
    // A load that stopped leaves the board open; close it for the next run.
    if (outcome.status != hostload::LoadStatus::Loaded) {
        evmdsk54x_hpi_close(0x4850);
        evmdsk54x_close(1);
    }
    return 0;
}
