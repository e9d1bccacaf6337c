// hostload --check: the whole text read and checked as a load reads it,
// with no driver loaded and no board opened, and what a load would write.
#include "boot_text/boot_text_writer.h"
#include "host_expectations.h"
#include "hostload_runner.h"
#include "two_blocks.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <filesystem>

using namespace test_support;

namespace {

const std::string USAGE = "Correct Syntax: hostload FILENAME\nwhere FILENAME is a parsed COFF file\n";
const std::string SOUND = "boot.c: a sound boot text; it was checked only, no board was opened\n";

// A check with HOSTLOAD_DRIVER naming nothing: a check that bound a driver
// would fail on it.
LoadRun check(const BoardDir& board, const std::vector<std::string>& arguments) {
    return board.run(arguments, {{"HOSTLOAD_DRIVER", board.dir().file("no-driver.so")}});
}

// `errors`: hostload's line on standard error, the one thing said there.
void expectNothingTouched(const LoadRun& run, const BoardDir& board, const std::string& errors = "") {
    EXPECT_TRUE(run.journal.empty());
    EXPECT_EQ(run.errors, errors);
    EXPECT_FALSE(std::filesystem::exists(board.memoryPath()));
}

// Blocks as secdump writes them, one of `words` words from `destination`.
void writeBlock(secdump::BlockWriter& writer, std::uint32_t destination, std::uint32_t words) {
    std::array<std::uint16_t, secdump::MAX_BLOCK_WORDS> data{};
    for (std::uint32_t i = 0; i < words; ++i)
        data[i] = static_cast<std::uint16_t>(0x1000 + i);
    writer.write({0, words, destination, 0, data});
}

TEST(HostloadCheck, SaysWhatALoadWouldWrite) {
    // Over the entry location; a section cut into two blocks that follow
    // on, over the entry address; a word elsewhere; a block of no words.
    std::string text;
    secdump::StringSink sink(text);
    secdump::BlockWriter writer(sink);
    writer.writeSectionLine("vectors");
    writeBlock(writer, 0x60, 64);
    writer.writeSectionLine(".text");
    writeBlock(writer, 0x4F0, 2000);
    writeBlock(writer, 0x4F0 + 2000, 500);
    writer.writeSectionLine(".data");
    writeBlock(writer, 0x2000, 1);
    ASSERT_EQ(writer.flush(), 0);
    text += "Section = empty\nsrc_addr = 0x0\nlength = 0x0 (0)\ndest_addr = 0x3000\nspace = 0\n    \n"
            "\nchecksum = 0x   0\n\n";
    // Blocks that end right before the entry location and the entry address.
    std::string justShort;
    secdump::StringSink shortSink(justShort);
    secdump::BlockWriter shortWriter(shortSink);
    shortWriter.writeSectionLine("short");
    writeBlock(shortWriter, 0x70, 15);
    writeBlock(shortWriter, 0x4F0, 16);
    ASSERT_EQ(shortWriter.flush(), 0);
    struct Case {
        std::string what;
        std::string text;
        std::string said;
    };
    const std::vector<Case> cases = {
        {"two blocks that follow on", TWO_BLOCKS,
         SOUND + "blocks: 2\nwords: 7\nwritten: 0x0080-0x0086 (7 words)\n"
                 "entry address 0x0500: written by no block, so the DSP would start on whatever its memory "
                 "holds there\n"},
        {"over the entry location and the entry address", text,
         SOUND + "blocks: 5\nwords: 2565\n"
                 "written: 0x0060-0x009F (64 words)\n"
                 "written: 0x04F0-0x0EB3 (2500 words)\n"
                 "written: 0x2000-0x2000 (1 word)\n"
                 "location 0x007F: the text's word there is left out; the entry write puts 0x0500 there\n"
                 "entry address 0x0500: written by the text, so the DSP starts on the text's words there\n"},
        {"ending right before 0x007F and 0x0500", justShort,
         SOUND +
             "blocks: 2\nwords: 31\nwritten: 0x0070-0x007E (15 words)\nwritten: 0x04F0-0x04FF (16 words)\n"
             "entry address 0x0500: written by no block, so the DSP would start on whatever its memory "
             "holds there\n"},
        {"CR LF", withCrLf(TWO_BLOCKS),
         SOUND + "blocks: 2\nwords: 7\nwritten: 0x0080-0x0086 (7 words)\n"
                 "entry address 0x0500: written by no block, so the DSP "
                 "would start on whatever its memory holds there\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BoardDir board;
        writeFile(board.dir().path() / "boot.c", c.text);
        const LoadRun run = check(board, {"--check", "boot.c"});
        EXPECT_EQ(run.output, c.said);
        EXPECT_EQ(run.status, 0);
        expectNothingTouched(run, board);
        EXPECT_EQ(readFile(board.dir().path() / "boot.c"), c.text);
    }
}

// The reader's refusals, with their lines, as a load prints them, but
// without a board brought up before them.
TEST(HostloadCheck, RefusesWhatALoadRefuses) {
    struct Case {
        std::string text;
        std::string said;
    };
    std::string damaged = TWO_BLOCKS;
    damaged.replace(damaged.find("(6)"), 3, "(7)");
    const std::vector<Case> cases = {
        {damaged, "boot.c, line 3: the decimal length \"(7)\" does not match the length 0x6 (6)"},
        {TWO_BLOCKS.substr(0, TWO_BLOCKS.find("0x1234,") + 5),
         "boot.c, line 17: the text ends in word 1 of 1, which is not written whole as \"0xHHHH,\", as in a "
         "text cut short"},
        // Written by no load: --check must not pass it as a range past 32 bits.
        {replaced(TWO_BLOCKS, "0x80\n", "0xFFFFFFFB\n"),
         "boot.c, line 4: the block runs past the last address 0xFFFFFFFF: its last word would be at "
         "0x100000000"},
        {"", "boot.c: the text holds no block (no \"Section\" line): it is not a boot text, or an empty one "
             "from a secdump run that failed or is still at its prompt"},
        {'\0' + TWO_BLOCKS.substr(1), "boot.c: this boot text was not completed (the secdump run that wrote "
                                      "it stopped): run secdump again"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        BoardDir board;
        writeFile(board.dir().path() / "boot.c", c.text);
        const LoadRun run = check(board, {"--check", "boot.c"});
        EXPECT_EQ(run.output, "!! Error:\n" + c.said + "\n");
        EXPECT_EQ(run.status, hostExitStatus(-1));
        expectNothingTouched(run, board, "hostload: " + c.said + "\n");
    }
}

TEST(HostloadCheck, OnlyAsTheFirstWordAndWithTheTextsName) {
    BoardDir board;
    writeFile(board.dir().path() / "boot.c", TWO_BLOCKS);
    struct Case {
        std::vector<std::string> arguments;
        std::string start;  // of what is said
        std::string errors; // the start of hostload's one line on standard error, if any
        int status;
    };
    const std::vector<Case> cases = {
        {{"--check"}, USAGE, "hostload: no boot text named (hostload --help says how to run it)\n", 1},
        {{"--check", "boot.c", "more", "words"}, SOUND, "", 0},
        {{"--check", "missing.c"},
         "File could not be opened for reading\nmissing.c: " + hostErrorText(ENOENT, 2) + "\n",
         "hostload: cannot open missing.c: " + hostErrorText(ENOENT, 2) + "\n",
         -1},
        // A second word makes the first the text's name, which here is a load's.
        {{"boot.c", "--check"},
         "\n**   Initializing DSK communication channel!! Error:\n",
         "hostload: no driver library for the board was found",
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        const LoadRun run = check(board, c.arguments);
        EXPECT_EQ(run.output.substr(0, c.start.size()), c.start);
        EXPECT_EQ(run.status, hostExitStatus(c.status));
        expectNothingTouched(run, board, run.errors);
        EXPECT_TRUE(run.errors.starts_with(c.errors)) << run.errors;
        EXPECT_EQ(lines(run.errors).size(), c.errors.empty() ? 0u : 1u) << run.errors;
    }
}

} // namespace
