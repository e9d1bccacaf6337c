#include "load/boot_loader.h"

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

LoadResult loadBootText(BootTextReader& reader, BoardSession& board, std::ostream& out) {
    // The board comes up before the text is read, so that a board that
    // fails is reported whatever the text holds.
    if (auto failure = board.dsk_init())
        return *failure;

    for (;;) {
        const auto next = reader.next();
        if (next == BootTextReader::Next::End)
            break;
        if (next == BootTextReader::Next::Refused)
            return LoadFailure{LoadFailure::Kind::Refusal, reader.refusal().reason, reader.refusal().line};
        const LoaderBlock& block = reader.block();
        out << "\n**    Writing data section for HPI boot\n"
            << "Section Length: " << alternateHex(static_cast<std::uint32_t>(block.words.size())) << "\n"
            << "Destination Address: " << alternateHex(block.destination) << "\n\n";
        if (auto failure = board.writeBlock(block.words, block.destination))
            return *failure;
    }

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
