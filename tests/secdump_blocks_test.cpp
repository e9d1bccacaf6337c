// How secdump cuts long sections into blocks, end to end. The text of one
// block is held against golden texts in boot_text_writer_test.cpp; here the
// whole boot text is held against the blocks the cut should give, as the
// block writer renders them.
#include "boot_text_writer.h"
#include "secdump_runner.h"

#include <gtest/gtest.h>

using coff_image::Image;
using coff_image::Layout;
using coff_image::loaded;
using namespace test_support;

namespace {

// Words that differ from their neighbours, so that a lost, repeated or shifted word shows. The
// step is odd, so no value recurs within 65536 words; from seed 3 they run 3, 40506, 15473 (81009
// less 65536).
std::vector<std::uint16_t> patternWords(std::size_t count, std::uint16_t seed) {
    std::vector<std::uint16_t> words(count);
    for (std::size_t i = 0; i < count; ++i)
        words[i] = static_cast<std::uint16_t>(seed + i * 40503u);
    return words;
}

// A section line, then a block for each piece, the words taken in order.
struct ExpectedBlock {
    std::uint32_t dest;
    std::size_t words;
};
// The pieces' lengths must add up to no more than `words` holds, and none may exceed
// MAX_BLOCK_WORDS, the size of the buffer they pass through.
std::string expectedSection(const std::string& name, std::int32_t space,
                            const std::vector<std::uint16_t>& words,
                            const std::vector<ExpectedBlock>& blocks) {
    std::string text;
    secdump::StringSink sink(text);
    secdump::BlockWriter writer(&sink);
    writer.writeSectionLine(name);
    std::array<std::uint16_t, secdump::MAX_BLOCK_WORDS> buffer{};
    std::size_t done = 0;
    for (const ExpectedBlock& block : blocks) {
        std::copy_n(words.begin() + static_cast<std::ptrdiff_t>(done), block.words, buffer.begin());
        // The source address stays 0 for every block, because each piece is copied to the front of
        // the buffer; only the destination moves on.
        writer.write({0, static_cast<std::uint32_t>(block.words), block.dest, space, buffer});
        done += block.words;
    }
    writer.flush();
    return text;
}

TEST(SecdumpBlocks, SectionsAreCutIntoBlocksOfAtMost2000Words) {
    struct Case {
        std::size_t words;
        std::vector<ExpectedBlock> blocks;
    };
    // Either side of the limit: 2000 words must not leave an empty second block, and 2001 leave a
    // block of one. Destinations count words, not bytes: 0x80 + 2000 is 0x850, and 2000 more is
    // 0x1020.
    const std::vector<Case> cases = {
        {1999, {{0x80, 1999}}},
        {2000, {{0x80, 2000}}},
        {2001, {{0x80, 2000}, {0x850, 1}}},
        {4000, {{0x80, 2000}, {0x850, 2000}}},
        {4512, {{0x80, 2000}, {0x850, 2000}, {0x1020, 512}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        Image image;
        image.sections = {loaded("big", 0x80, patternWords(c.words, 3), 1)};
        const DumpRun run = dumpImage(image);
        // A run without a boot text fails the comparison here and lets the other cases go on.
        EXPECT_EQ(run.bootText.value_or("no boot text"),
                  expectedSection("big", 1, image.sections[0].words, c.blocks));
    }
}

TEST(SecdumpBlocks, ASecondBlockBeginsAt2000WordsOnWithoutASectionLine) {
    Image image;
    image.sections = {loaded(".text", 0x80, patternWords(2001, 0))};
    const DumpRun run = dumpImage(image);
    const std::string& text = *run.bootText;
    // Found at the start and nowhere after it, so the section line comes exactly once.
    EXPECT_EQ(text.find("Section = "), 0u);
    EXPECT_EQ(text.find("Section = ", 1), std::string::npos);
    EXPECT_NE(text.find("\n\nsrc_addr = 0x0 \nlength = 0x1 (1) \ndest_addr = 0x850\n"), std::string::npos);
}

TEST(SecdumpBlocks, SeveralSectionsInTableOrderBothLayouts) {
    for (Layout layout : {Layout::Coff1, Layout::Coff2}) {
        SCOPED_TRACE(layout == Layout::Coff1 ? "COFF1" : "COFF2");
        Image image;
        image.layout = layout;
        // An address with the top bit set must survive the cut: 0x80000000 + 2000 is 0x800007D0.
        // Page 0xFF is expected as -1 in both layouts.
        image.sections = {loaded("one", 0x80000000u, patternWords(2003, 1)),
                          loaded("two", 0x7FFFFFFFu, patternWords(5, 2), 0xFF)};
        const DumpRun run = dumpImage(image, answerFor(image));
        EXPECT_EQ(
            run.bootText.value_or("no boot text"),
            expectedSection("one", 0, image.sections[0].words, {{0x80000000u, 2000}, {0x800007D0u, 3}}) +
                expectedSection("two", -1, image.sections[1].words, {{0x7FFFFFFFu, 5}}));
        // The listing gives each section whole, however it was cut: 2003 words are 07d3h.
        EXPECT_NE(run.output.find("one\t\t80000000h\t\t07d3h\tPROG\n"
                                  "two\t\t7fffffffh\t\t0005h\tDATA\n"),
                  std::string::npos);
    }
}

} // namespace
