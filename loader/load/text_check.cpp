/*
 * Reads a boot text to its end without a board and words what it found. checkBootText gathers the
 * totals, address ranges and entry flags in a TextSummary, which it gives out only if the second
 * reading leaves no refusal; describeSummary then turns it into text. Ranges are half-open until
 * they are printed, when the last address shown is end - 1.
 */
#include "load/text_check.h"

#include "load/board_session.h"
#include "load/entry_address.h"
#include "load/second_reading.h"

#include <cstdio>

namespace hostload {
namespace {

std::string hexAddress(std::uint64_t address) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%04llX", static_cast<unsigned long long>(address));
    return text;
}

std::string counted(std::uint64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace

std::variant<TextSummary, BootTextRefusal> checkBootText(ByteSource& bootText) {
    BootTextReader reader(bootText);
    TextSummary summary;
    BootTextReader::Next next = BootTextReader::Next::Block;
    while ((next = reader.next()) == BootTextReader::Next::Block) {
        const LoaderBlock& block = reader.block();
        ++summary.blocks;
        summary.words += block.words.size();
        // An empty block counts as a block but adds no range: one at 0x0500 would print as
        // 0x0500-0x04FF.
        if (block.words.empty())
            continue;
        const WordRange written{block.destination, std::uint64_t{block.destination} + block.words.size()};
        summary.entryAddressWritten = summary.entryAddressWritten || holdsWordAt(block, BOOT_ENTRY_ADDRESS);
        summary.entryLocationWritten =
            summary.entryLocationWritten || holdsWordAt(block, BOOT_ENTRY_LOCATION);
        // Only the latest range can grow, so ranges keep the text's order. 0x10 words at 0x0500,
        // then 0x20 at 0x0510, become 0x0500-0x052F (48 words); in the reverse order they stay two
        // ranges. Overlapping blocks are not merged either.
        if (!summary.ranges.empty() && summary.ranges.back().end == written.first)
            summary.ranges.back().end = written.end;
        else
            summary.ranges.push_back(written);
    }
    if (const auto refusal = readTheTextAgain(bootText, reader, next))
        return *refusal;
    return summary;
}

std::string describeSummary(const std::string& shownName, const TextSummary& summary) {
    std::string text = shownName + ": a sound boot text; it was checked only, no board was opened\n";
    text += "blocks: " + std::to_string(summary.blocks) + "\n";
    text += "words: " + std::to_string(summary.words) + "\n";
    for (const WordRange& range : summary.ranges)
        text += "written: " + hexAddress(range.first) + "-" + hexAddress(range.end - 1) + " (" +
                counted(range.end - range.first, "word", "words") + ")\n";
    if (summary.entryLocationWritten)
        text += "location 0x007F: the text's word there is left out; the entry write puts 0x0500 there\n";
    text += summary.entryAddressWritten ? ENTRY_ADDRESS_WRITTEN : ENTRY_ADDRESS_NOT_WRITTEN;
    return text + "\n";
}

} // namespace hostload
