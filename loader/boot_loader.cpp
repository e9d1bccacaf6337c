#include "boot_loader.h"

#include "board_session.h"

#include <cstdio>
#include <memory>

namespace hostload {
namespace {

// "%#x": 0 alone, other values behind 0x in lower case.
std::string alternateHex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%#x", static_cast<unsigned>(value));
    return text;
}

} // namespace

LoadOutcome loadBootText(std::istream& bootText, std::ostream& out) {
    std::uint16_t entryValue = BOOT_ENTRY_ADDRESS;
    BoardSession session;
    // The board comes up before the text is read, so that a board that
    // fails is reported whatever the text holds.
    if (dsk_init(session, out) != 0)
        return {LoadStatus::BoardFailed, std::nullopt};

    auto reader = std::make_unique<BootTextReader>(bootText); // its buffers are large
    for (;;) {
        const auto next = reader->next();
        if (next == BootTextReader::Next::End)
            break;
        if (next == BootTextReader::Next::Refused)
            return {LoadStatus::Refused, reader->refusal()};
        const LoaderBlock& block = reader->block();
        out << "\n**    Writing data section for HPI boot\n"
            << "Section Length: " << alternateHex(static_cast<std::uint32_t>(block.length)) << "\n"
            << "Destination Address: " << alternateHex(block.destination) << "\n\n";
        if (!writeBlock(session, reader->words(), reader->length(), block.destination, out))
            return {LoadStatus::WriteFailed, std::nullopt};
    }

    out << "**    Writing program entry point to complete HPI boot\n"
        << "Entry point: " << alternateHex(entryValue) << " written at location 0x007f\n";
    if (!writeEntryPoint(session, &entryValue, out))
        return {LoadStatus::WriteFailed, std::nullopt};

    out << "\nClosing...\n\n";
    if (dsk_close(session, out) != 0)
        return {LoadStatus::BoardFailed, std::nullopt};
    return {LoadStatus::Loaded, std::nullopt};
}

} // namespace hostload
