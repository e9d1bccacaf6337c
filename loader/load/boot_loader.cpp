#include "load/boot_loader.h"

#include "load/alternate_hex.h"
#include "load/entry_address.h"
#include "load/second_reading.h"
#include "text/boot_text_reader.h"

namespace hostload {

LoadResult loadBootText(ByteSource& bootText, BoardSession& board, std::ostream& out,
                        std::ostream& warnings) {
    // The board comes up before the text is read, so that a board that
    // fails is reported whatever the text holds.
    if (auto failure = board.dsk_init())
        return *failure;

    BootTextReader reader(bootText);
    BootTextReader::Next next = BootTextReader::Next::Block;
    bool entryAddressWritten = false;
    while ((next = reader.next()) == BootTextReader::Next::Block) {
        const LoaderBlock& block = reader.block();
        out << "\n**    Writing data section for HPI boot\n"
            << "Section Length: " << alternateHex(block.words.size()) << "\n"
            << "Destination Address: " << alternateHex(block.destination) << "\n\n";
        if (auto failure = board.writeBlock(block.words, block.destination))
            return *failure;
        entryAddressWritten = entryAddressWritten || holdsWordAt(block, BOOT_ENTRY_ADDRESS);
    }
    // Every block is written: the DSP starts only on a text that reads
    // alike a second time.
    if (const auto refusal = readTheTextAgain(bootText, reader, next))
        return LoadFailure{LoadFailure::Kind::Refusal, refusal->reason, refusal->line};

    if (!entryAddressWritten) {
        out.flush(); // where both go to one place, the progress comes first
        warnings << ENTRY_ADDRESS_NOT_WRITTEN_WARNING << "\n";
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
