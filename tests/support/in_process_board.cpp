/*
 * Loads a boot text through a BoardSession onto a board held in memory, then gathers the result,
 * the printed texts and the board's state into one BoardLoad.
 */
#include "in_process_board.h"

#include <sstream>

namespace test_support {

BoardLoad loadOnSimulatedBoard(hostload::ByteSource& bootText, std::uint32_t memoryWords) {
    InProcessBoard driver(board::environmentOf({{"EVMDSK54X_MEMORY_WORDS", std::to_string(memoryWords)}}));
    std::ostringstream out;
    std::ostringstream warnings;
    hostload::BoardSession session(driver, out, hostload::BoardPort{});
    // Braced initializers run left to right, so the load is over before the board's state is read.
    BoardLoad load{hostload::loadBootText(bootText, session, out, warnings),
                   {},
                   {},
                   {},
                   driver.board().hasStarted(),
                   driver.board().writesAfterStart()};
    load.output = out.str();
    load.warnings = warnings.str();
    // Without a memory the list stays empty; an address that read gives no value for counts as 0.
    if (const board::DspMemory* memory = driver.board().memory())
        for (std::uint32_t address = 0; address < memory->words(); ++address)
            load.memory.push_back(memory->read(address).value_or(0));
    return load;
}

BoardLoad loadOnSimulatedBoard(std::string_view bootText, std::uint32_t memoryWords) {
    hostload::MemorySource source(bootText);
    return loadOnSimulatedBoard(source, memoryWords);
}

} // namespace test_support
