// The block writer on its own, where a block's text shows a fault more
// plainly than a whole run.
#include "boot_text/boot_text_writer.h"
#include "boot_text/data_lines.h"
#include "expected_boot_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>
#include <stdexcept>

using namespace secdump;

namespace {

// Runs one block through a writer of its own and returns the text that reached the sink. The
// caller may pass at most MAX_BLOCK_WORDS words, as they are copied into a buffer of that size.
// The flush has to come before the return, so that text the writer still holds is in the result.
std::string writeBlock(const std::vector<std::uint16_t>& words, std::uint32_t dest = 0x80,
                       std::int32_t space = 0) {
    std::array<std::uint16_t, MAX_BLOCK_WORDS> buffer{};
    std::copy(words.begin(), words.end(), buffer.begin());
    if (words.size() < MAX_BLOCK_WORDS)
        buffer[words.size()] = 0xDEAD; // past the block: must not show
    std::string text;
    StringSink sink(text);
    BlockWriter writer(sink);
    writer.write(BootBlock{0, static_cast<std::uint32_t>(words.size()), dest, space, buffer});
    writer.flush();
    return text;
}

// The head that goes with writeBlock's default destination and space. The %s is only a marker that
// head() replaces; the string is never used as a printf format.
const std::string HEAD_OF_80 = "src_addr = 0x0 \n"
                               "length = 0x%s \n"
                               "dest_addr = 0x80\n"
                               "space = 0\n"
                               "    \n";

// Takes the length without its 0x, which the template already has: "5 (5)" gives "length = 0x5 (5)
// ".
std::string head(const std::string& length) {
    std::string text = HEAD_OF_80;
    return text.replace(text.find("%s"), 2, length);
}

TEST(BlockWriter, DataLinesHoldFourWordsAndEndWithTwoSpaces) {
    struct Case {
        std::vector<std::uint16_t> words;
        std::string expected;
    };
    // The checksum is the XOR of the words, padded with blanks to four places: 1, 2, 4, 8 and 0x10
    // give 0x1F, written "0x  1F". The fifth word starts a new line indented by four blanks, while
    // exactly four words leave no indented line behind them.
    const std::vector<Case> cases = {
        {{0x1234}, head("1 (1)") + "0x1234,  \n\nchecksum = 0x1234\n\n"},
        {{0, 0, 0, 0}, head("4 (4)") + "0x0000,  0x0000,  0x0000,  0x0000,  \n\nchecksum = 0x   0\n\n"},
        {{1, 2, 4, 8, 0x10},
         head("5 (5)") + "0x0001,  0x0002,  0x0004,  0x0008,  \n    0x0010,  \n\nchecksum = 0x  1F\n\n"},
        {{0x0F00, 0x00F0}, head("2 (2)") + "0x0F00,  0x00F0,  \n\nchecksum = 0x FF0\n\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(writeBlock(c.words), c.expected);
}

TEST(BlockWriter, FullBlockTakes508Lines) {
    std::vector<std::uint16_t> words(MAX_BLOCK_WORDS);
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<std::uint16_t>(i * 0x9E37);
    const std::string text = writeBlock(words);
    // Five lines of head, 2000 / 4 = 500 lines of data, then an empty line, the checksum and
    // another empty line make 508.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 508);
    EXPECT_NE(text.find("\nlength = 0x7D0 (2000) \n"), std::string::npos);
    std::istringstream lines(text);
    std::string line;
    std::size_t longest = 0;
    while (std::getline(lines, line))
        longest = std::max(longest, line.size());
    // Four words of nine characters take 36, and the indent of every data line after the first
    // adds 4.
    EXPECT_EQ(longest, 40u);
}

TEST(BlockWriter, AddressesAndSpacesKeepAllTheirDigitsAndSign) {
    const std::string text = writeBlock({7}, 0xFFFFF850u, -128);
    EXPECT_NE(text.find("\ndest_addr = 0xFFFFF850\nspace = -128\n"), std::string::npos);
}

TEST(BlockWriter, TheLongestBlockFitsItsRoom) {
    // Every number at its longest, and 2000 words, at the end of a
    // mebibyte's worth of text.
    std::array<std::uint16_t, MAX_BLOCK_WORDS> words{};
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<std::uint16_t>(0xFFFF - i);
    std::string text;
    StringSink sink(text);
    BlockWriter writer(sink);
    std::string expected;
    for (int block = 0; block < 60; ++block) {
        // Each block gets a different source address, from 0xFFFFFFFF downwards, so a block lost,
        // repeated or out of order shows up in the comparison.
        const auto source = static_cast<std::uint32_t>(0xFFFFFFFF - block);
        writer.write(BootBlock{source, MAX_BLOCK_WORDS, 0xFFFFFFFF, INT32_MIN, words});
        expected += test_support::expectedBlock(0xFFFFFFFF, INT32_MIN, words, source);
    }
    EXPECT_EQ(writer.flush(), 0);
    EXPECT_EQ(test_support::firstDifferentLine(expected, text), "");
}

// A refused block or section name must leave nothing behind: the writer can still be flushed
// without error, and the text stays empty.
TEST(BlockWriter, BlocksOfNoWordsOrMoreThan2000AreTheCallersFault) {
    std::array<std::uint16_t, MAX_BLOCK_WORDS> words{};
    std::string text;
    StringSink sink(text);
    BlockWriter writer(sink);
    EXPECT_THROW(writer.write(BootBlock{0, 0, 0x80, 0, words}), std::logic_error);
    EXPECT_THROW(writer.write(BootBlock{0, MAX_BLOCK_WORDS + 1, 0x80, 0, words}), std::logic_error);
    EXPECT_THROW(writer.writeSectionLine("ninechars"), std::logic_error);
    EXPECT_EQ(writer.flush(), 0);
    EXPECT_EQ(text, "");
}

// Fails its first write, and takes every later one.
class SinkThatFailsOnce final : public TextSink {
public:
    // Returns 0 for success or an errno value, which the writer is expected to hand on through
    // flush().
    int write(std::string_view text) override {
        if (writes_++ == 0)
            return ENOSPC;
        text_.append(text);
        return 0;
    }

private:
    int writes_ = 0;
    std::string text_;
};

// The sink takes everything after its first write, so the last write alone would report success.
// The writer has to remember the first error until flush() returns it.
TEST(BlockWriter, AWriteThatFailsFailsTheTextThoughLaterOnesSucceed) {
    std::array<std::uint16_t, MAX_BLOCK_WORDS> words{};
    SinkThatFailsOnce sink;
    BlockWriter writer(sink);
    // Two mebibytes and more: a write, then more.
    for (int block = 0; block < 150; ++block)
        writer.write(BootBlock{0, MAX_BLOCK_WORDS, 0x80, 0, words});
    EXPECT_EQ(writer.flush(), ENOSPC);
}

TEST(DataLines, TheVectorFormatterWritesWhatThePortableOneWrites) {
    // Null when the host has no vector instructions, and then there is nothing to compare.
    const FullLinesFormatter vector = vectorFullLinesFormatter();
    if (!vector)
        GTEST_SKIP() << "no vector instructions on this host";
    std::vector<std::uint16_t> words(std::size_t{4} * 500);
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<std::uint16_t>(i * 0x9E37 ^ (i >> 3));
    // The lowest and highest words are set by hand, so that both ends of the digit range are
    // covered.
    words[0] = 0x0000;
    words[1] = 0xFFFF;
    const std::size_t lines = words.size() / WORDS_PER_LINE;
    // Both formatters get FULL_LINE_SLACK bytes of room beyond the last line. These are cut off
    // before the texts are compared, so only the lines themselves have to match.
    std::string portable(lines * FULL_LINE_SIZE + FULL_LINE_SLACK, '\0');
    std::string vectored(portable.size(), '\0');
    const char* portableEnd = appendFullLinesPortably(portable.data(), words.data(), lines);
    const char* vectorEnd = vector(vectored.data(), words.data(), lines);
    // The formatters write to different buffers, so their end pointers are compared as distances
    // from the start.
    EXPECT_EQ(portableEnd - portable.data(), vectorEnd - vectored.data());
    portable.resize(lines * FULL_LINE_SIZE);
    vectored.resize(lines * FULL_LINE_SIZE);
    EXPECT_EQ(vectored, portable);
    // Pins the layout itself, since the two formatters could agree on a wrong one. The third word
    // is 2 * 0x9E37 = 0x13C6E, cut to 0x3C6E, and the line ends with the indent of the next.
    EXPECT_EQ(portable.substr(0, FULL_LINE_SIZE), "0x0000,  0xFFFF,  0x3C6E,  0xDAA5,  \n    ");
}

} // namespace
