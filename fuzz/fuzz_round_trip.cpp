// Fuzzes the whole chain: arbitrary image bytes, in both section-header
// layouts, walked into a boot text by secdump's writer and loaded by
// hostload's reader onto a simulated board in this process. For every image
// the walk accepts, the board's memory must hold exactly the image's
// section words at their addresses, read here straight from the bytes.
#include "boot_text/boot_text_writer.h"
#include "coff/section_walk.h"
#include "discard_stream.h"
#include "in_process_board.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t MEMORY_WORDS = 0x4000;

std::uint32_t field(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t width) {
    std::uint32_t value = 0;
    for (std::size_t i = width; i-- > 0;)
        value = value << 8 | bytes[at + i];
    return value;
}

// Address to word, as the image's dumped sections give them, later
// sections over earlier ones; nullopt when a word lies outside the board.
std::optional<std::map<std::uint32_t, std::uint16_t>> imageWords(std::span<const std::uint8_t> image,
                                                                 secdump::CoffVersion version) {
    const std::size_t headerSize = version == secdump::CoffVersion::Coff1 ? 40 : 48;
    std::map<std::uint32_t, std::uint16_t> words;
    const std::uint32_t sections = field(image, 2, 2);
    for (std::uint32_t s = 0; s < sections; ++s) {
        const std::size_t at = 22 + field(image, 16, 2) + s * headerSize;
        const std::string name(reinterpret_cast<const char*>(&image[at]),
                               std::find(&image[at], &image[at + 8], 0) - &image[at]);
        const std::uint32_t address = field(image, at + 8, 4);
        const auto size = static_cast<std::int32_t>(field(image, at + 16, 4));
        const std::uint32_t raw = field(image, at + 20, 4);
        if (raw == 0 || size < 1 || name == ".xref")
            continue;
        for (std::int32_t i = 0; i < size; ++i) {
            if (std::uint64_t{address} + static_cast<std::uint32_t>(i) >= MEMORY_WORDS)
                return std::nullopt;
            words[address + static_cast<std::uint32_t>(i)] =
                static_cast<std::uint16_t>(field(image, raw + 2 * i, 2));
        }
    }
    return words;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    for (secdump::CoffVersion version : {secdump::CoffVersion::Coff1, secdump::CoffVersion::Coff2}) {
        secdump::MemoryImage image(bytes);
        DiscardStream listing;
        std::string text;
        secdump::StringSink sink(text);
        secdump::BlockWriter writer(sink);
        if (secdump::SectionWalk(image, "fuzz.out", version, &writer, listing).run().problem)
            continue; // refused: no boot text to load
        if (writer.flush() != 0)
            std::abort();

        const auto load = test_support::loadOnSimulatedBoard(text, MEMORY_WORDS);
        if (load.writesAfterStart != 0)
            std::abort(); // started before the last block was written
        const auto expected = imageWords(bytes, version);
        if (!expected) {
            // A block past the board's memory fails its write: never started.
            if (load.started || std::holds_alternative<hostload::Loaded>(load.result))
                std::abort();
            continue;
        }
        if (expected->empty()) {
            // No dumped section: an empty text, which is refused as a whole.
            const auto* refusal = std::get_if<hostload::LoadFailure>(&load.result);
            if (!text.empty() || load.started || !refusal ||
                refusal->kind != hostload::LoadFailure::Kind::Refusal ||
                refusal->line != hostload::WHOLE_TEXT)
                std::abort();
            continue;
        }
        if (!std::holds_alternative<hostload::Loaded>(load.result) || !load.started)
            std::abort(); // what secdump writes, hostload must load
        std::vector<std::uint16_t> memory(MEMORY_WORDS, 0);
        for (const auto& [address, word] : *expected)
            memory[address] = word;
        memory[0x7F] = 0x0500; // the entry write comes last
        if (load.memory != memory)
            std::abort();
    }
    return 0;
}
