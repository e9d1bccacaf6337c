// Image to boot text to DSP memory: what secdump writes, hostload puts
// word for word where the image says, and then starts the DSP.
#include "hostload_runner.h"
#include "secdump_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using coff_image::Image;
using coff_image::Layout;
using namespace test_support;

namespace {

std::vector<std::uint16_t> words(std::size_t count, std::uint32_t seed) {
    std::vector<std::uint16_t> result(count);
    for (std::size_t i = 0; i < count; ++i)
        result[i] = static_cast<std::uint16_t>((seed + i) * 2654435761u >> 7);
    return result;
}

// How many blocks hostload reported writing.
std::size_t blocksWritten(const std::string& output) {
    const std::string line = "\n**    Writing data section for HPI boot\n";
    std::size_t blocks = 0;
    for (auto at = output.find(line); at != std::string::npos; at = output.find(line, at + 1))
        ++blocks;
    return blocks;
}

class EachLayout : public ::testing::TestWithParam<Layout> {};

TEST_P(EachLayout, EverySectionLandsWhereTheImageSays) {
    Image image;
    image.layout = GetParam();
    image.optionalHeader.assign(28, 0);
    image.sections = {
        coff_image::loaded(".text", 0x0500, words(100, 1)),
        // Over the entry location, whose word the entry write replaces.
        coff_image::loaded("vectors", 0x0060, words(64, 6)),
        coff_image::loaded("long", 0x1000, words(4512, 2)),
        coff_image::withoutRawData(".bss", 0x3000, 0x800, 1),
        coff_image::loaded(".xref", 0x4000, words(16, 3)),
        coff_image::loaded(".data", 0x8000, words(2001, 4), 1),
        coff_image::loaded("last", 0xFFF0, words(16, 5)),
    };
    TempDir dumpDir;
    const DumpRun dump = dumpImage(dumpDir, coff_image::build(image), answerFor(image));
    ASSERT_EQ(dump.status, hostExitStatus(0x0500));
    ASSERT_TRUE(dump.bootText);

    BoardDir board;
    const LoadRun load = board.load(*dump.bootText);
    ASSERT_EQ(load.status, 0) << load.output;
    EXPECT_EQ(blocksWritten(load.output), 1u + 1 + 3 + 2 + 1);
    // The DSP starts with the entry write, after every block, and not on
    // the image's own word at the entry location.
    ASSERT_NE(image.sections[1].words[0x7F - 0x60], 0);
    const auto started = std::find_if(load.journal.begin(), load.journal.end(), [](const std::string& call) {
        return call.find("(DSP started)") != std::string::npos;
    });
    ASSERT_NE(started, load.journal.end());
    EXPECT_EQ(started->substr(0, started->find(' ')), "evmdsk54x_hpi_write_single");
    EXPECT_TRUE(std::none_of(started, load.journal.end(), [](const std::string& call) {
        return call.starts_with("evmdsk54x_hpi_write ");
    }));

    std::vector<std::uint16_t> expected(65536, 0);
    for (const auto& section : image.sections) {
        if (section.name == ".xref")
            continue;
        std::copy(section.words.begin(), section.words.end(), expected.begin() + section.physicalAddress);
    }
    expected[0x7F] = 0x0500;
    EXPECT_EQ(firstDifference(board.memory(), expected), "");
}

INSTANTIATE_TEST_SUITE_P(RoundTrip, EachLayout, ::testing::Values(Layout::Coff1, Layout::Coff2),
                         [](const auto& info) { return info.param == Layout::Coff1 ? "Coff1" : "Coff2"; });

TEST(RoundTrip, TheExampleImageLoads) {
    TempDir dumpDir;
    const std::string bytes = readFile(DEMO_IMAGE);
    const DumpRun dump = dumpImage(dumpDir, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    ASSERT_EQ(dump.status, hostExitStatus(0x0500));
    BoardDir board;
    const LoadRun load = board.load(*dump.bootText);
    EXPECT_EQ(load.status, 0);
    const auto memory = board.memory();
    EXPECT_EQ(memory[0x0500], 0x7700);
    EXPECT_EQ(memory[0x2000 + 2499], static_cast<std::uint16_t>((2499u * 40503u) ^ (2499u >> 3)));
    EXPECT_EQ(memory[0x7F], 0x0500);
}

TEST(RoundTrip, TheExampleImageIsWhatItsMakerWrites) {
    TempDir dir;
    const auto made = runProcess(MAKE_DEMO_IMAGE_EXE, {dir.file("demo.out")});
    ASSERT_EQ(made.status, 0);
    // Compared as a whole: a difference in a binary file shows nothing useful.
    const std::string demo = readFile(DEMO_IMAGE);
    EXPECT_TRUE(readFile(dir.file("demo.out")) == demo);
    // The file header that a linker writes, low byte first: the version
    // identifier of a COFF2 image, and the flags of a linked one.
    EXPECT_EQ(demo.substr(0, 2), std::string("\xC2\x00", 2));
    EXPECT_EQ(demo.substr(18, 2), std::string("\x07\x01", 2));
}

// On Windows the names pass through UTF-16, from the command line to each
// file call.
TEST(RoundTrip, NamesOutsideAsciiReachTheirFiles) {
    Image image;
    image.sections = {coff_image::loaded(".text", 0x0500, words(10, 7))};
    for (const std::u8string& name :
         {std::u8string(u8"pr\u00F6gram.out"), std::u8string(u8"\u7A0B\u5E8F.out")}) {
        const std::string utf8(name.begin(), name.end());
        SCOPED_TRACE(utf8);
        BoardDir board;
        const auto& dir = board.dir().path();
        writeFile(dir / name, coff_image::build(image));
        const auto dump = runSecdump({"-out", utf8}, "2\n", dir.string());
        EXPECT_EQ(dump.status, hostExitStatus(0x0500));
        EXPECT_EQ(dump.output.find(SECDUMP_PROMPT + "App File: " + utf8 + "   "), 0u) << dump.output;
        EXPECT_NE(dump.output.find("\nOutput file is " + utf8 + ".c\n"), std::string::npos);
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            files.push_back(entry.path().filename());
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, (std::vector<std::filesystem::path>{name, name + u8".c"}));

        const LoadRun load = board.run({utf8 + ".c"});
        EXPECT_EQ(load.status, 0) << load.output;
        std::vector<std::uint16_t> expected(65536, 0);
        const auto text = words(10, 7);
        std::copy(text.begin(), text.end(), expected.begin() + 0x0500);
        expected[0x7F] = 0x0500;
        EXPECT_EQ(firstDifference(board.memory(), expected), "");
    }
}

} // namespace
