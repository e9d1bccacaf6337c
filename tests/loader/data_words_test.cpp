// The scanner's fast case of the data words held against its word-by-word
// reader: whatever becomes of a data line as the writer writes it, both read
// the same words and stop in the same place, on the same line, for the
// same reason. And the vector finders of control characters against the
// portable one.
#include "data_word_reads.h"
#include "text/control_characters.h"
#include "text/written_lines.h"
#include "trickle_source.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace hostload;
using namespace test_support;

namespace {

// Data lines of `count` words, written out here as the boot text has them,
// the end of their block and the start of the next.
std::string dataLines(std::size_t count, const std::string& lineEnd) {
    std::string text;
    std::uint16_t checksum = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const auto word = static_cast<std::uint16_t>(i == 1 ? 0xFFFF : i * 0x9E37 ^ (i >> 3));
        char written[16];
        std::snprintf(written, sizeof written, "0x%04X,  ", unsigned{word});
        text += (i > 0 && i % 4 == 0 ? lineEnd + "    " : "") + written;
        checksum ^= word;
    }
    char end[32];
    std::snprintf(end, sizeof end, "checksum = 0x%4X", unsigned{checksum});
    return text + lineEnd + lineEnd + end + lineEnd + lineEnd + "src_addr = 0x0 " + lineEnd +
           "length = 0x1 (1) " + lineEnd;
}

void expectReadAlike(const std::string& text, std::size_t count) {
    MemorySource fast(text);
    MemorySource plain(text);
    EXPECT_EQ(readDataWordsAsWrittenFirst(fast, count), readDataWordsOneByOne(plain, count));
}

// The same, for the line readers: the vector one, where the host has it,
// reads what the portable one reads.
void expectLinesReadAlike(const std::string& text) {
    const WrittenLinesReader vector = vectorWrittenLinesReader();
    if (!vector)
        return;
    for (const bool crLf : {false, true}) {
        EXPECT_EQ(readWholeLines(vector, text, crLf), readWholeLines(readWrittenLinesPortably, text, crLf));
    }
}

// The fast case takes every word of a text as the writer writes it (only the words
// within LINE_WINDOW bytes of its end are left to the word reader),
// also when the text comes in pieces.
void expectTheFastCaseTakesAll(const std::string& text, std::size_t count, std::size_t piece) {
    TrickleSource source(text, piece);
    auto scanner = std::make_unique<TextScanner>(source); // its buffer is large
    std::vector<std::uint16_t> words(count);
    EXPECT_EQ(scanner->readWordsAsWritten(words), count);
}

TEST(DataWords, IntactLinesReadAlikeAndTheFastCaseTakesThemAll) {
    for (const std::string lineEnd : {"\n", "\r\n"}) {
        for (std::size_t count : {1u, 4u, 5u, 8u, 9u, 22u, 2000u}) {
            SCOPED_TRACE(std::to_string(count) + " words, " + std::to_string(lineEnd.size()) +
                         "-byte line ends");
            const std::string text = dataLines(count, lineEnd);
            expectReadAlike(text, count);
            expectLinesReadAlike(text);
            for (std::size_t piece : {1u, 41u, 4096u})
                expectTheFastCaseTakesAll(text, count, piece);
        }
    }
}

// Every byte of six data lines, fixed characters and digits alike, changed
// to each of these in turn: controls, white space, digits, letters and
// separators, and the bytes next to the digits and letters. The count around the text's own makes the words
// run out early, end exactly, or run on into the checksum line.
TEST(DataWords, EveryByteOfAWrittenLineChangedReadsAsWordByWord) {
    const std::string replacements =
        std::string("\x01\x08\x0E\x1A\x1B\x1F\x7F\x80\xFF\t\n\v\f\r /09:@AFG`afgxX,;") + '\0';
    constexpr std::size_t WORDS = 22;
    for (const std::string lineEnd : {"\n", "\r\n"}) {
        const std::string intact = dataLines(WORDS, lineEnd);
        const std::size_t dataEnd = intact.find(lineEnd + lineEnd + "checksum");
        for (std::size_t at = 0; at < dataEnd + lineEnd.size(); ++at) {
            for (const char replacement : replacements) {
                if (replacement == intact[at])
                    continue;
                std::string changed = intact;
                changed[at] = replacement;
                expectLinesReadAlike(changed);
                for (std::size_t count : {WORDS - 5, WORDS, WORDS + 1}) {
                    SCOPED_TRACE("byte " + std::to_string(at) + " set to " +
                                 std::to_string(static_cast<unsigned char>(replacement)) + ", " +
                                 std::to_string(count) + " words, " + std::to_string(lineEnd.size()) +
                                 "-byte line ends");
                    expectReadAlike(changed, count);
                }
            }
        }
    }
}

// Read ends anywhere: inside a line, a window's length from its start, or
// mid-word; the fast case then reads what it has and refills.
TEST(DataWords, AnyPieceSizeReadsAsWordByWord) {
    for (const std::string lineEnd : {"\n", "\r\n"}) {
        std::string damaged = dataLines(2000, lineEnd);
        damaged[damaged.size() / 2] = 'G';
        for (const std::string& text : {dataLines(2000, lineEnd), damaged}) {
            MemorySource whole(text);
            const DataWordRead expected = readDataWordsOneByOne(whole, 2000);
            for (std::size_t piece : {1u, 7u, 40u, 41u, 47u, 48u, 49u, 4096u}) {
                SCOPED_TRACE("pieces of " + std::to_string(piece) + ", " + std::to_string(lineEnd.size()) +
                             "-byte line ends");
                TrickleSource source(text, piece);
                EXPECT_EQ(readDataWordsAsWrittenFirst(source, 2000), expected);
            }
        }
    }
}

} // namespace

// Every byte value at every place of a stretch that spans rounds of 64, 32
// and 16 bytes and a tail, alone and after another control character: each
// finder this CPU has stops where the portable one does.
TEST(ControlCharacters, TheSse2FinderStopsWhereThePortableOneDoes) {
    const ControlCharacterFinder sse2 = sse2ControlCharacterFinder();
    if (!sse2)
        GTEST_SKIP() << "no SSE2 on this CPU";
    const std::string filler(150, 'z');
    for (int byte = 0; byte < 256; ++byte) {
        for (std::size_t at = 0; at < filler.size(); ++at) {
            std::string text = filler;
            text[at] = static_cast<char>(byte);
            const std::string twice = text.substr(0, at) + '\0' + text.substr(at);
            for (const std::string_view bytes : {std::string_view(text), std::string_view(twice)}) {
                const std::size_t expected = findControlCharacterPortably(bytes);
                if (sse2(bytes) != expected)
                    ADD_FAILURE() << "byte " << byte << " at " << at << " gives " << sse2(bytes) << ", not "
                                  << expected;
            }
        }
    }
}
