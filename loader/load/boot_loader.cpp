#include "load/boot_loader.h"

#include "load/second_reading.h"
#include "text/boot_text_reader.h"

#include <cstdio>

namespace hostload {
namespace {

// "%#x": 0 alone, other values behind 0x in lower case.
std::string alternateHex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%#x", static_cast<unsigned>(value));
    return text;
}

} // namespace

LoadResult loadBootText(ByteSource& bootText, BoardSession& board, std::ostream& out) {
    // The board comes up before the text is read, so that a board that
    // fails is reported whatever the text holds.
    if (auto failure = board.dsk_init())
        return *failure;

    BootTextReader reader(bootText);
    BootTextReader::Next next = BootTextReader::Next::Block;
    while ((next = reader.next()) == BootTextReader::Next::Block) {
        const LoaderBlock& block = reader.block();
        out << "\n**    Writing data section for HPI boot\n"
            << "Section Length: " << alternateHex(static_cast<std::uint32_t>(block.words.size())) << "\n"
            << "Destination Address: " << alternateHex(block.destination) << "\n\n";
        if (auto failure = board.writeBlock(block.words, block.destination))
            return *failure;
    }
    // Every block is written: the DSP starts only on a text that reads
    // alike a second time.
    if (const auto refusal = readTheTextAgain(bootText, reader, next))
        return LoadFailure{LoadFailure::Kind::Refusal, refusal->reason, refusal->line};

    out << "**    Writing program entry point to complete HPI boot\n"
        << "Entry point: " << alternateHex(BOOT_ENTRY_ADDRESS) << " written at location 0x007f\n";
    if (auto failure = board.writeEntryPoint())
        return *failure;

    out << "\nClosing...\n\n";
    if (auto failure = board.dsk_close())
        return *failure;
    return Loaded{};
}

} // namespace hostload
