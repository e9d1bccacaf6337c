#include "in_process_board.h"

#include <memory>
#include <sstream>

namespace test_support {

BoardLoad loadOnSimulatedBoard(std::string_view bootText, std::uint32_t memoryWords) {
    InProcessBoard driver(board::environmentOf({{"EVMDSK54X_MEMORY_WORDS", std::to_string(memoryWords)}}));
    hostload::MemorySource source(bootText);
    auto reader = std::make_unique<hostload::BootTextReader>(source); // its buffers are large
    std::ostringstream out;
    hostload::BoardSession session(driver, out, hostload::BoardPort{});
    BoardLoad load{hostload::loadBootText(*reader, session, out),
                   {},
                   {},
                   driver.board().hasStarted(),
                   driver.board().writesAfterStart()};
    load.output = out.str();
    if (const board::DspMemory* memory = driver.board().memory())
        for (std::uint32_t address = 0; address < memory->words(); ++address)
            load.memory.push_back(memory->read(address).value_or(0));
    return load;
}

} // namespace test_support
