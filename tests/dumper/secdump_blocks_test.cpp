// How secdump cuts long sections into blocks, end to end, held against
// texts formatted here from the image's own words: the cut, and boot texts
// of megabytes, with and without -out.
#include "expected_boot_text.h"
#include "secdump_runner.h"

#include <gtest/gtest.h>

#include <cstdio>

using coff_image::Image;
using coff_image::Layout;
using coff_image::loaded;
using namespace test_support;

namespace {

// Word i is seed + i * 40503 modulo 65536: seed 3 gives 3, 40506, 15473. As the factor is odd, a
// value returns only after 65536 words, so a word dropped, repeated or out of place shows in the
// comparison.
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
// The counts in blocks must add up to words.size(): words left over would be missing from the text
// without notice, and a count too large would take subspan past the end, which is undefined.
std::string expectedCut(const std::string& name, std::int32_t space, const std::vector<std::uint16_t>& words,
                        const std::vector<ExpectedBlock>& blocks) {
    std::string text = "Section = " + name + "\n";
    std::size_t done = 0;
    for (const ExpectedBlock& block : blocks) {
        text += expectedBlock(block.dest, space, std::span(words).subspan(done, block.words));
        // Carries the position in words on to the next block; the destination is not worked out
        // here but given by each case, so that a wrong address cannot cancel out.
        done += block.words;
    }
    return text;
}

TEST(SecdumpBlocks, SectionsAreCutIntoBlocksOfAtMost2000Words) {
    struct Case {
        std::size_t words;
        std::vector<ExpectedBlock> blocks;
    };
    // The cases lie on either side of each limit. 2000 words are 0x7D0, so from 0x80 the second
    // block goes to 0x850 and the third to 0x1020; 4512 words leave 512 for that third one.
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
        // A run without a boot text compares as a plain mismatch here, where value() would throw.
        EXPECT_EQ(run.bootText.value_or("no boot text"),
                  expectedCut("big", 1, image.sections[0].words, c.blocks));
    }
}

TEST(SecdumpBlocks, ASecondBlockBeginsAt2000WordsOnWithoutASectionLine) {
    Image image;
    image.sections = {loaded(".text", 0x80, patternWords(2001, 0))};
    const DumpRun run = dumpImage(image);
    const std::string& text = *run.bootText;
    EXPECT_EQ(text.find("Section = "), 0u);
    // The search starts at 1 to pass over the section line at 0, so that a second one anywhere
    // would be found.
    EXPECT_EQ(text.find("Section = ", 1), std::string::npos);
    // The one word left over goes to 0x80 + 0x7D0 = 0x850, and its source address is 0x0 again
    // rather than running on from the first block.
    EXPECT_NE(text.find("\n\nsrc_addr = 0x0 \nlength = 0x1 (1) \ndest_addr = 0x850\n"), std::string::npos);
}

TEST(SecdumpBlocks, SeveralSectionsInTableOrderBothLayouts) {
    for (Layout layout : {Layout::Coff1, Layout::Coff2}) {
        SCOPED_TRACE(layout == Layout::Coff1 ? "COFF1" : "COFF2");
        Image image;
        image.layout = layout;
        // The second section lies below the first in memory, so sorting by address would swap
        // them. The addresses sit on both sides of the signed 32-bit limit, and page 0xFF is
        // expected as space -1 in the text and as DATA in the listing.
        image.sections = {loaded("one", 0x80000000u, patternWords(2003, 1)),
                          loaded("two", 0x7FFFFFFFu, patternWords(5, 2), 0xFF)};
        const DumpRun run = dumpImage(image, answerFor(image));
        EXPECT_EQ(run.bootText.value_or("no boot text"),
                  expectedCut("one", 0, image.sections[0].words, {{0x80000000u, 2000}, {0x800007D0u, 3}}) +
                      expectedCut("two", -1, image.sections[1].words, {{0x7FFFFFFFu, 5}}));
        EXPECT_NE(run.output.find("one\t\t80000000h\t\t07d3h\tPROG\n"
                                  "two\t\t7fffffffh\t\t0005h\tDATA\n"),
                  std::string::npos);
    }
}

// Texts of megabytes, which the writer writes out a mebibyte at a time.
TEST(SecdumpBlocks, ALargeImageIsDumpedWordForWordAndListedWithoutOut) {
    Image image;
    image.sections = {loaded(".text", 0x80, patternWords(150001, 7)),
                      coff_image::withoutRawData(".bss", 0x40000, 0x1000, 1),
                      loaded("tables", 0x100000, patternWords(123457, 0xF00D), 1)};
    std::string expected;
    // Section 1, .bss, has no raw data: it gets a line of size 0 in the listing but nothing in the
    // boot text.
    for (const std::size_t s : {0, 2})
        expected += expectedSection(image.sections[s].name, image.sections[s].physicalAddress,
                                    image.sections[s].page, image.sections[s].words);
    // Guards the test itself: a text of 2 MiB or less would not make the writer go through several
    // full pieces.
    ASSERT_GT(expected.size(), std::size_t{2} << 20);
    const std::string listing = SECDUMP_PROMPT + "App File: prog.out   Thu Jan 01 00:00:00 1970\n"
                                                 "Optional header = 0 \n"
                                                 "\nSection\t\tAddress\t\tSize\tPage\n"
                                                 "---------------------------------------------\n"
                                                 ".text\t\t0080h\t\t249f1h\tPROG\n"
                                                 ".bss\t\t40000h\t\t0000h\tDATA\n"
                                                 "tables\t\t100000h\t\t1e241h\tDATA\n"
                                                 "\nEntry Point is: 0080\n\n";

    const DumpRun dumped = dumpImage(image);
    EXPECT_EQ(dumped.output, listing + "Output file is prog.out.c\n");
    // The expected exit status is the entry point that the listing ends with, 0x80 here and 0 in
    // the test of the most sections.
    EXPECT_EQ(dumped.status, 0x80);
    // Names just the first line that differs, where EXPECT_EQ on the whole texts would print
    // megabytes on a failure.
    EXPECT_EQ(firstDifferentLine(expected, dumped.bootText.value_or("no boot text")), "");

    // Without a boot text the listing must be the same to the byte, less its last line that names
    // the output file.
    const DumpRun listed = dumpImage(image, "2\n", false);
    EXPECT_EQ(listed.output, listing);
    EXPECT_EQ(listed.status, 0x80);
    EXPECT_FALSE(listed.bootText);
}

// As many sections as the file header can count, each of one word: a
// listing of megabytes, and as many section lines.
TEST(SecdumpBlocks, TheMostSectionsAnImageCanHold) {
    Image image;
    std::string listing;
    std::string text;
    // The index serves as name, address and source of the word, so sections swapped or lost show
    // up. It ends at 65534, which keeps the address within the four hex digits of the listing.
    for (std::uint32_t s = 0; s < 65535; ++s) {
        // The longest name, s65534, takes seven bytes with its NUL, so snprintf never cuts it.
        char name[8];
        std::snprintf(name, sizeof name, "s%u", s);
        // Wraps modulo 65536, so section 9363 holds 5; as 7 is odd, no two sections hold the same
        // word.
        const auto word = static_cast<std::uint16_t>(s * 7);
        image.sections.push_back(loaded(name, s, {word}));
        char line[40];
        std::snprintf(line, sizeof line, "%s\t\t%04xh\t\t0001h\tPROG\n", name, s);
        listing += line;
        text += expectedSection(name, s, 0, std::vector<std::uint16_t>{word});
    }
    // The image is built once and dumped both ways, as the listing must not depend on whether a
    // boot text is written.
    for (const bool withBootText : {true, false}) {
        SCOPED_TRACE(withBootText);
        const DumpRun run = dumpImage(image, "2\n", withBootText);
        EXPECT_EQ(firstDifferentLine(SECDUMP_PROMPT +
                                         "App File: prog.out   Thu Jan 01 00:00:00 1970\n"
                                         "Optional header = 0 \n"
                                         "\nSection\t\tAddress\t\tSize\tPage\n"
                                         "---------------------------------------------\n" +
                                         listing + "\nEntry Point is: 0000\n\n" +
                                         (withBootText ? "Output file is prog.out.c\n" : ""),
                                     run.output),
                  "");
        EXPECT_EQ(run.status, 0);
        if (withBootText)
            EXPECT_EQ(firstDifferentLine(text, run.bootText.value_or("no boot text")), "");
        else
            EXPECT_FALSE(run.bootText);
    }
}

} // namespace
