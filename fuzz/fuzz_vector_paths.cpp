// Holds each vector path against the portable code it stands in for, on
// the same input: secdump's data-line formatter on the input's bytes taken
// as words, and hostload's finders of control characters, line reader and
// data-word scanner on the input taken as text. Any difference in the bytes written, the words read, the
// lines read, the line the scanner stands on or the reason it
// stops aborts.
//
// The input: two bytes of a block's word count (low byte first), one of the
// size of the pieces the text is read in (0: all at once), then the text.
#include "boot_text/data_lines.h"
#include "data_word_reads.h"
#include "text/boot_text_reader.h"
#include "text/control_characters.h"
#include "text/written_lines.h"
#include "trickle_source.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

void require(bool holds) {
    if (!holds)
        std::abort();
}

// The two formatters write the same lines, and both of hostload's line
// readers read them back as the words they were made of.
void checkFormatters(std::span<const std::uint8_t> bytes) {
    const secdump::FullLinesFormatter vector = secdump::vectorFullLinesFormatter();
    const std::size_t lines = bytes.size() / 2 / secdump::WORDS_PER_LINE;
    std::vector<std::uint16_t> words(lines * secdump::WORDS_PER_LINE);
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<std::uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    const std::size_t size = lines * secdump::FULL_LINE_SIZE;
    // Room past the end for the formatter's slack and a line reader's window.
    const std::size_t room = size + hostload::LINE_WINDOW;
    std::string portable(room, ' ');
    require(secdump::appendFullLinesPortably(portable.data(), words.data(), lines) == portable.data() + size);
    if (vector) {
        std::string vectored(room, ' ');
        require(vector(vectored.data(), words.data(), lines) == vectored.data() + size);
        require(vectored.compare(0, size, portable, 0, size) == 0);
    }
    std::vector<hostload::WrittenLinesReader> readers = {hostload::readWrittenLinesPortably};
    if (const hostload::WrittenLinesReader vectorReader = hostload::vectorWrittenLinesReader())
        readers.push_back(vectorReader);
    for (const hostload::WrittenLinesReader reader : readers) {
        std::vector<std::uint16_t> read(words.size());
        require(reader(portable.data(), lines, false, read.data()) == lines);
        require(read == words);
    }
}

// The two line readers read the same lines of the text, with either line
// end, and leave the same words where they stop.
void checkLineReaders(std::string_view text) {
    if (const hostload::WrittenLinesReader vector = hostload::vectorWrittenLinesReader())
        for (const bool crLf : {false, true})
            require(test_support::readWholeLines(hostload::readWrittenLinesPortably, text, crLf) ==
                    test_support::readWholeLines(vector, text, crLf));
}

// Each vector finder stops at the first control character, where the portable
// one does: on the whole text, and from every other start within a round
// on a stretch of a few rounds (which keeps the portable finder's cost
// down on long texts).
void checkFinders(std::string_view text) {
    constexpr std::size_t STARTS = 64;
    constexpr std::size_t STRETCH = 8 * STARTS;
    std::vector<std::string_view> pieces = {text};
    for (std::size_t start = 1; start < STARTS && start <= text.size(); ++start)
        pieces.push_back(text.substr(start, STRETCH));
    std::vector<std::size_t> expected;
    for (const std::string_view piece : pieces)
        expected.push_back(hostload::findControlCharacterPortably(piece));
    if (const hostload::ControlCharacterFinder sse2 = hostload::sse2ControlCharacterFinder())
        for (std::size_t i = 0; i < pieces.size(); ++i)
            require(sse2(pieces[i]) == expected[i]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    checkFormatters({data, size});
    constexpr std::size_t HEADER = 3;
    if (size < HEADER)
        return 0;
    const std::size_t count = 1 + (data[0] | std::size_t{data[1]} << 8) % hostload::LOADER_BLOCK_CAPACITY;
    const std::size_t piece = data[2] == 0 ? size : data[2];
    const std::string_view text(reinterpret_cast<const char*>(data) + HEADER, size - HEADER);
    checkFinders(text);
    checkLineReaders(text);

    // The scanner, fast case first and read in pieces, against its word
    // reader alone on the whole text.
    test_support::TrickleSource pieces{std::string(text), piece};
    hostload::MemorySource whole(text);
    require(test_support::readDataWordsAsWrittenFirst(pieces, count) ==
            test_support::readDataWordsOneByOne(whole, count));
    return 0;
}
