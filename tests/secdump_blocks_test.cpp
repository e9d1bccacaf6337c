// How secdump cuts long sections into blocks, end to end.
#include "secdump_runner.h"

#include <gtest/gtest.h>

#include <cstdio>

using coff_image::Image;
using coff_image::Layout;
using coff_image::loaded;
using coff_image::placed;
using coff_image::withoutRawData;
using namespace test_support;

namespace {

// An independent rendering of one block, printf word by word, to compare
// whole boot texts of long sections against.
std::string referenceBlock(std::uint32_t dest, int space, const std::uint16_t* words, std::size_t count) {
    char line[96];
    std::snprintf(line, sizeof line, "src_addr = 0x0 \nlength = 0x%zX (%zu) \ndest_addr = 0x%X\nspace = %d\n    \n",
                  count, count, dest, space);
    std::string text = line;
    unsigned checksum = 0;
    for (std::size_t j = 0; j < count; ++j) {
        if (j != 0 && j % 4 == 0)
            text += "\n    ";
        std::snprintf(line, sizeof line, "0x%04X,  ", words[j]);
        text += line;
        checksum ^= words[j];
    }
    std::snprintf(line, sizeof line, "\n\nchecksum = 0x%4X\n\n", checksum);
    return text + line;
}

std::vector<std::uint16_t> patternWords(std::size_t count, std::uint16_t seed) {
    std::vector<std::uint16_t> words(count);
    for (std::size_t i = 0; i < count; ++i)
        words[i] = static_cast<std::uint16_t>(seed + i * 40503u);
    return words;
}

TEST(SecdumpBlocks, SectionsAreCutIntoBlocksOfAtMost2000Words) {
    struct Case {
        std::size_t words;
        std::vector<std::size_t> blocks;
    };
    const std::vector<Case> cases = {
        {1999, {1999}}, {2000, {2000}}, {2001, {2000, 1}}, {4000, {2000, 2000}}, {4512, {2000, 2000, 512}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        Image image;
        image.sections = {loaded("big", 0x80, patternWords(c.words, 3), 1)};
        const DumpRun run = dumpImage(image);

        std::string expected = "Section = big\n";
        std::size_t done = 0;
        for (std::size_t blockWords : c.blocks) {
            expected += referenceBlock(static_cast<std::uint32_t>(0x80 + done), 1,
                                       image.sections[0].words.data() + done, blockWords);
            done += blockWords;
        }
        ASSERT_TRUE(run.bootText);
        EXPECT_EQ(*run.bootText, expected);
    }
}

TEST(SecdumpBlocks, ASecondBlockBeginsAt2000WordsOnWithoutASectionLine) {
    Image image;
    image.sections = {loaded(".text", 0x80, patternWords(2001, 0))};
    const DumpRun run = dumpImage(image);
    const std::string& text = *run.bootText;
    EXPECT_EQ(text.find("Section = "), 0u);
    EXPECT_EQ(text.find("Section = ", 1), std::string::npos);
    EXPECT_NE(text.find("\n\nsrc_addr = 0x0 \nlength = 0x1 (1) \ndest_addr = 0x850\n"), std::string::npos);
}

TEST(SecdumpBlocks, SeveralSectionsInTableOrderBothLayouts) {
    for (Layout layout : {Layout::Coff1, Layout::Coff2}) {
        Image image;
        image.layout = layout;
        image.sections = {loaded("one", 0x80000000u, patternWords(2003, 1)),
                          loaded("two", 0x7FFFFFFFu, patternWords(5, 2), 0xFF)};
        const DumpRun run = dumpImage(image, answerFor(image));
        const auto& a = image.sections[0].words;
        const auto& b = image.sections[1].words;
        EXPECT_EQ(*run.bootText, "Section = one\n" + referenceBlock(0x80000000u, 0, a.data(), 2000) +
                                     referenceBlock(0x800007D0u, 0, a.data() + 2000, 3) +
                                     "Section = two\n" + referenceBlock(0x7FFFFFFFu, -1, b.data(), 5));
        EXPECT_NE(run.output.find("one\t\t80000000h\t\t07d3h\tPROG\n"
                                  "two\t\t7fffffffh\t\t0005h\tDATA\n"),
                  std::string::npos);
    }
}

} // namespace
