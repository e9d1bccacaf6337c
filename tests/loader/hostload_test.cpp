// hostload end to end on the simulated board: its output byte for byte,
// the driver calls in the journal, the exit status and the memory file.
#include "coff_image_writer.h"
#include "expected_boot_text.h"
#include "host_expectations.h"
#include "hostload_runner.h"
#include "two_blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>

using namespace test_support;

namespace {

// hostload's own lines on standard error: all but the simulated board's.
std::vector<std::string> hostloadLines(const std::string& errors) {
    std::vector<std::string> said;
    for (const std::string& line : lines(errors))
        if (!line.starts_with("evmdsk54x: "))
            said.push_back(line);
    return said;
}

// Runs hostload against a simulated board and compares what it printed, its exit status, the
// driver calls in the journal and the words left in memory. A test makes a BoardDir, passes it a
// boot text with load or bare arguments with run, and checks the LoadRun that comes back. A good
// load makes five driver calls to bring the board up, one for a block write, then the entry write
// and two closes. The entry word goes to 0x7F last, so a zero there shows that the DSP was not
// started. Tables of cases usually take a fresh BoardDir per row, so that no memory or journal
// carries over.
TEST(Hostload, LoadsEveryBlockWritesTheEntryAndClosesWithEitherLineEnd) {
    for (const std::string& text : {TWO_BLOCKS, withCrLf(TWO_BLOCKS)}) {
        SCOPED_TRACE(text.find('\r') == std::string::npos ? "LF" : "CR LF");
        BoardDir board;
        const LoadRun run = board.load(text);
        EXPECT_EQ(run.output, BOARD_UP + FIRST_BLOCK + SECOND_BLOCK + ENTRY_AND_CLOSE);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.journal, concat({BOARD_UP_CALLS, {FIRST_WRITE, SECOND_WRITE}, ENTRY_AND_CLOSE_CALLS}));
        const auto memory = board.memory();
        ASSERT_EQ(memory.size(), 65536u);
        // Nine words, 0x7F to 0x87: the entry word, the six words of the first block at 0x80 to
        // 0x85, the second block's 0x1234 at 0x86, and one location past it that must still be
        // zero.
        EXPECT_EQ(
            std::vector<std::uint16_t>(memory.begin() + 0x7F, memory.begin() + 0x88),
            (std::vector<std::uint16_t>{0x0500, 0xFF00, 0x00FF, 0x8000, 0x7FFF, 0x0080, 0x0043, 0x1234, 0}));
    }
}

TEST(Hostload, WhatTheCommandLineAsksFor) {
    const std::string usage = "Correct Syntax: hostload FILENAME\nwhere FILENAME is a parsed COFF file\n";
    const std::string cannotOpen = "File could not be opened for reading\n";
    // The host's own reasons; no Windows name holds a control character.
    const std::string noSuchFile = hostErrorText(ENOENT, 2);
    const std::string controlInAName = hostErrorText(ENOENT, 123);
    struct Case {
        std::vector<std::string> arguments;
        std::string output; // all of it, or its start where the rest names the host's places
        bool wholeOutput;
        int status;
        bool boardOpened;
    };
    const std::vector<Case> cases = {
        {{}, usage, true, 1, false},
        {{"no-such.c"}, cannotOpen + "no-such.c: " + noSuchFile + "\n", true, -1, false},
        {{"directory.c"}, cannotOpen + "directory.c: " + std::strerror(EISDIR) + "\n", true, -1, false},
        {{"no\x1B[2J.c"}, cannotOpen + "no\\x1B[2J.c: " + controlInAName + "\n", true, -1, false},
        // Further arguments are ignored.
        {{"boot.c", "more", "words"}, BOARD_UP + FIRST_BLOCK + SECOND_BLOCK + ENTRY_AND_CLOSE, true, 0, true},
        // Then the driver it would load.
        {{"--version"}, "hostload " DSK_VERSION "\n", false, 0, false},
        // Then what it does, and where it looks for the driver.
        {{"--help"}, usage + "\nLoads the boot text FILENAME, as secdump -out writes it,", false, 0, false},
        {{"-h"}, usage + "\nLoads the boot text FILENAME, as secdump -out writes it,", false, 0, false},
        // Only as the one word: with a second, the first names the boot text.
        {{"--version", "more"}, cannotOpen + "--version: " + noSuchFile + "\n", true, -1, false},
    };
    BoardDir board;
    writeFile(board.dir().path() / "boot.c", TWO_BLOCKS);
    std::filesystem::create_directory(board.dir().path() / "directory.c");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? "no argument" : c.arguments[0]);
        const LoadRun run = board.run(c.arguments);
        EXPECT_EQ(c.wholeOutput ? run.output : run.output.substr(0, c.output.size()), c.output);
        EXPECT_EQ(run.status, hostExitStatus(c.status));
        EXPECT_EQ(run.journal.empty(), !c.boardOpened);
    }
    EXPECT_EQ(board.run({"-h"}).output, board.run({"--help"}).output);
}

// Two refusals are told apart: a text without a Section line, and one whose blocks add up to no
// words. Both come after the board was brought up, so the output starts with BOARD_UP. Whatever is
// printed for an empty block lies between that and the error, which is why start and end are
// checked separately.
TEST(Hostload, TextsWithoutBlocksAreRefusedAndTheDspIsNotStarted) {
    const std::string noBlock = "the text holds no block (no \"Section\" line): it is not a boot text, or an "
                                "empty one from a secdump run that failed or is still at its prompt";
    // A complete block header with a length of 0 and no data words. It has no checksum line, which
    // a block that ends the text may leave out; the row that joins two of them puts a checksum of
    // 0, that of no words, in between.
    const std::string emptyBlock = "Section = .text\nsrc_addr = 0x0\nlength = 0x0 (0)\ndest_addr = 0x100\n"
                                   "space = 0\n    \n";
    const std::string noWords = "the text's blocks hold no words: there is nothing to load";
    struct Case {
        std::string text;
        std::string reason;
        std::size_t emptyWrites; // a block of length 0 is written, with a count of 0
    };
    // What secdump leaves while it waits at its prompt or after it failed,
    // text files named by mistake, and blocks that put nothing in memory.
    const std::vector<Case> cases = {
        {"", noBlock, 0},
        {" \n\t\n", noBlock, 0},
        {"no blocks here\n", noBlock, 0},
        {"Sectio = .text\n", noBlock, 0},
        {"#include <stdio.h>\nint main(void) { return 0; }\n", noBlock, 0},
        {emptyBlock, noWords, 1},
        {emptyBlock + "\nchecksum = 0x   0\n\n" + emptyBlock, noWords, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        BoardDir board;
        const LoadRun run = board.load(c.text);
        EXPECT_TRUE(run.output.starts_with(BOARD_UP)) << run.output;
        EXPECT_TRUE(run.output.ends_with("!! Error:\nboot.c: " + c.reason + "\n")) << run.output;
        EXPECT_EQ(run.status, hostExitStatus(-1));
        std::vector<std::string> calls = BOARD_UP_CALLS; // no entry write, nothing closed
        // Appends as many copies as the row has empty blocks: the last row expects the five board
        // calls and then two writes with count=0. The refusal for want of words thus comes after
        // the blocks were passed to the driver, not before.
        calls.insert(calls.end(), c.emptyWrites, "evmdsk54x_hpi_write hpi=18512 count=0 dest=0x100 0 0 -> 1");
        EXPECT_EQ(run.journal, calls);
        EXPECT_EQ(board.memory()[0x7F], 0);
    }
}

// secdump writes the text's first byte as a NUL until its run completes:
// what a run that stopped leaves is refused before anything is written.
TEST(Hostload, ATextThatSecdumpDidNotCompleteIsRefusedBeforeTheFirstWrite) {
    // The first text is whole but for its first byte, the second is that byte alone. The second is
    // built from a count and a character because a string made from the literal "\0" would end at
    // the NUL and be empty.
    for (const std::string& text : {'\0' + TWO_BLOCKS.substr(1), std::string(1, '\0')}) {
        SCOPED_TRACE(text.size());
        BoardDir board;
        const LoadRun run = board.load(text);
        EXPECT_EQ(run.output, BOARD_UP +
                                  "!! Error:\nboot.c: this boot text was not completed (the secdump run "
                                  "that wrote it stopped): run secdump again\n");
        EXPECT_EQ(run.status, hostExitStatus(-1));
        EXPECT_EQ(run.journal, BOARD_UP_CALLS); // no block written, no entry
    }
}

// The word at 0x7F is what starts the DSP, so a block that covers it must not write it early.
// hostload leaves that location out of the block write, splitting the block in two where it has
// words on both sides.
TEST(Hostload, ABlockOverTheEntryLocationLeavesItToTheEntryWrite) {
    struct Case {
        std::uint32_t dest;
        std::size_t words;
        std::vector<std::string> writes; // "count=N dest=0xD" of each block write
    };
    // 64 words at 0x60 reach 0x9F: 31 go to 0x60 to 0x7E, 0x7F is passed over, and 32 go to 0x80
    // to 0x9F. A block that starts or ends on 0x7F loses one word and stays one write; one that is
    // nothing but 0x7F makes no write. The last two rows are the neighbours on either side, which
    // are written whole.
    const std::vector<Case> cases = {
        {0x60, 64, {"count=31 dest=0x60", "count=32 dest=0x80"}},
        {0x7F, 3, {"count=2 dest=0x80"}},
        {0x7D, 3, {"count=2 dest=0x7d"}},
        {0x7F, 1, {}},
        {0x7E, 1, {"count=1 dest=0x7e"}},
        {0x80, 1, {"count=1 dest=0x80"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.words) + " words at " + std::to_string(c.dest));
        std::vector<std::uint16_t> words(c.words);
        std::string data;
        std::uint16_t checksum = 0;
        for (std::size_t i = 0; i < c.words; ++i) {
            words[i] = static_cast<std::uint16_t>(0xA000 + i); // nonzero everywhere
            // The checksum is the exclusive or of the block's words, including the one meant for
            // 0x7F that is never written: for three words 0xA000, 0xA001 and 0xA002 give 0xA003.
            checksum ^= words[i];
            char word[16];
            std::snprintf(word, sizeof word, "0x%04X, ", static_cast<unsigned>(words[i]));
            data += word;
        }
        char header[96];
        std::snprintf(header, sizeof header,
                      "Section = low\nsrc_addr = 0x0\nlength = 0x%zX (%zu)\ndest_addr = 0x%X\n", c.words,
                      c.words, static_cast<unsigned>(c.dest));
        char trailer[32];
        // The width of 4 pads with spaces, not zeros. The 64 words of the first row cancel out to
        // a checksum of 0, so its line reads "0x   0", a form the reader has to accept.
        std::snprintf(trailer, sizeof trailer, "\n\nchecksum = 0x%4X\n", static_cast<unsigned>(checksum));
        BoardDir board;
        const LoadRun run = board.load(std::string(header) + "space = 1\n    \n" + data + trailer);
        EXPECT_EQ(run.status, 0) << run.output;
        std::vector<std::string> writes;
        for (const std::string& write : c.writes)
            writes.push_back("evmdsk54x_hpi_write hpi=18512 " + write + " 0 0 -> 1");
        // The DSP starts with the entry write, after every block.
        EXPECT_EQ(run.journal, concat({BOARD_UP_CALLS, writes, ENTRY_AND_CLOSE_CALLS}));
        // The memory ends as if the whole block had been written, then the entry word.
        std::vector<std::uint16_t> expected(65536, 0);
        // The whole block is copied first and the entry word set after it. In the other order the
        // first row would expect the block's own 0xA01F at 0x7F in place of 0x0500.
        std::copy(words.begin(), words.end(), expected.begin() + c.dest);
        expected[0x7F] = 0x0500;
        EXPECT_EQ(firstDifference(board.memory(), expected), "");
    }
}

// Loads texts in forms looser than secdump's and checks both the count and destination given to
// the driver and the words that reached memory.
TEST(Hostload, BlocksTheFormatAllowsThatSecdumpDoesNotWrite) {
    struct Case {
        std::string text;
        std::string write;
        std::vector<std::uint16_t> landed; // from the destination on
    };
    // "Sections" passes as the start of a block although secdump writes "Section", while the
    // "Sectio" of an earlier test does not.
    const std::string head = "Sections = x\nsrc_addr = 0x0\n";
    // The checksum lines fix how the words are read. In the second row 0x2347 is 0x2345 xor 2, so
    // the checksum is taken over the low 16 bits and not over 0x12345. In the third, 0xABCD xor 1
    // xor 2 is 0xABCE. Its destination, ff00, is hexadecimal without any prefix.
    const std::vector<Case> cases = {
        // A block that ends the text needs no checksum line.
        {head + "length = 0x2 (2)\ndest_addr = 0x10\nspace = 0\n    \n0x0001,  0x0002,  ",
         "count=2 dest=0x10",
         {1, 2}},
        // A word of more than four digits loads as its low 16 bits.
        {head + "length = 0x2 (2)\ndest_addr = 0x10\nspace = 0\n    \n0x12345,  0x0002,  \n\nchecksum = "
                "0x2347\n",
         "count=2 dest=0x10",
         {0x2345, 2}},
        // Numbers without 0x, lower-case digits, no commas.
        {head + "length = 3 (3)\ndest_addr = ff00\nspace = 1\n    \nabcd 1 0X2\n\nchecksum = 0xabce\n",
         "count=3 dest=0xff00",
         {0xABCD, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        BoardDir board;
        const LoadRun run = board.load(c.text);
        EXPECT_EQ(run.status, 0);
        // The four calls after the board is up are one block write, the entry write and the two
        // closes.
        EXPECT_EQ(run.journal.size(), BOARD_UP_CALLS.size() + 4);
        // The expectation on the size does not stop the test, so the index needs its own guard.
        // Index 5 is the first call after the five that bring the board up.
        if (run.journal.size() > 5) {
            EXPECT_EQ(run.journal[5], "evmdsk54x_hpi_write hpi=18512 " + c.write + " 0 0 -> 1");
        }
        const auto memory = board.memory();
        // The count is printed in decimal, so the first "0x" belongs to the destination. With base
        // 16, stoul takes the prefix too: "count=2 dest=0x10" gives 16.
        const std::size_t dest = std::stoul(c.write.substr(c.write.find("0x")), nullptr, 16);
        for (std::size_t i = 0; i < c.landed.size(); ++i)
            EXPECT_EQ(memory[dest + i], c.landed[i]);
    }
}

// Zero is printed without the 0x that other values carry, as C's %#x does it. The text also has an
// empty line where src_addr would be and no checksum line.
TEST(Hostload, ZeroAndDestinationZeroPrintAsALoneZero) {
    BoardDir board;
    const LoadRun run =
        board.load("Section = z\n\nlength = 0x1 (1)\ndest_addr = 0x0\nspace = 0\n    \n0x0001,\n");
    EXPECT_NE(run.output.find("Section Length: 0x1\nDestination Address: 0\n\n"), std::string::npos);
}

// How a refusal is printed, and that nothing of the refused block, nor
// after it, reaches the board: the refusals themselves are the reader's
// (boot_text_reader_test.cpp).
TEST(Hostload, DamagedBlocksAreRefusedAndTheDspIsNotStarted) {
    // A block is checked before it is written, and written before the next one can be refused.
    // Damage in the second block therefore leaves the first printed and in memory, which
    // firstBlockWritten records.
    struct Case {
        std::string text;
        bool firstBlockWritten;
        int line;
        std::string reason;
    };
    // The second row gives its string a length of 7 because the NUL inside would otherwise end it
    // after "0x00". The third keeps five characters of the last word, "0x123", so a digit and the
    // comma are missing. In the fourth the block is one word, whose checksum is the word itself:
    // 0x1235 against the 0x1234 of the line.
    const std::vector<Case> cases = {
        {replaced(TWO_BLOCKS, "(6)", "(7)"), false, 3,
         "the decimal length \"(7)\" does not match the length 0x6 (6)"},
        {replaced(TWO_BLOCKS, "0x0080",
                  std::string("0x00\0"
                              "80",
                              7)),
         false, 8, "the byte 0x00 is a control character, which no boot text holds"},
        // A file cut short inside its last word, where no checksum line shows it.
        {TWO_BLOCKS.substr(0, TWO_BLOCKS.find("0x1234,") + 5), true, 17,
         "the text ends in word 1 of 1, which is not written whole as \"0xHHHH,\", as in a text cut short"},
        {replaced(TWO_BLOCKS, "0x1234,", "0x1235,"), true, 19,
         "the checksum line gives 0x1234 but the block's words give 0x1235"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        BoardDir board;
        const LoadRun run = board.load(c.text);
        const std::string error =
            "!! Error:\nboot.c, line " + std::to_string(c.line) + ": " + c.reason + "\n";
        EXPECT_EQ(run.output, BOARD_UP + (c.firstBlockWritten ? FIRST_BLOCK : "") + error);
        EXPECT_EQ(run.status, hostExitStatus(-1));
        // No further write, no entry write, nothing closed.
        auto expectedCalls = BOARD_UP_CALLS;
        if (c.firstBlockWritten)
            expectedCalls.push_back(FIRST_WRITE);
        EXPECT_EQ(run.journal, expectedCalls);
        EXPECT_EQ(board.memory()[0x7F], 0);
    }
}

// The COFF image named where its boot text was meant, in either layout,
// is known by its file header and refused before the board is opened, with
// what to run; a file that only begins like one is refused at its byte, as
// any file that holds a control character is, once the board is up.
TEST(Hostload, ACoffImageIsRefusedForWhatItIsBeforeTheBoardIsOpened) {
    const auto imageOf = [](coff_image::Layout layout) {
        coff_image::Image image;
        image.layout = layout;
        image.sections = {coff_image::loaded(".text", 0x500, {0x7700, 0x1234})};
        const auto bytes = coff_image::build(image);
        return std::string(bytes.begin(), bytes.end());
    };
    const std::string coff1 = imageOf(coff_image::Layout::Coff1);
    const std::string coff2 = imageOf(coff_image::Layout::Coff2);
    const auto withByte = [](std::string bytes, std::size_t at, char byte) {
        bytes[at] = byte;
        return bytes;
    };
    const auto image = [](const std::string& layout, const std::string& versionId) {
        return "boot.c is a " + layout + " image (its version identifier is " + versionId +
               "), not a boot text: run secdump -out boot.c and load the boot text it writes, boot.c.c";
    };
    const std::string nulByte =
        "boot.c, line 1: the byte 0x00 is a control character, which no boot text holds";
    struct Case {
        std::string what;
        std::string bytes;
        std::string said; // the refusal
        bool asImage;     // before the board is opened
    };
    const std::vector<Case> cases = {
        {"COFF1", coff1, image("COFF1", "0x00C1"), true},
        {"COFF2", coff2, image("COFF2", "0x00C2"), true},
        {"the example image", readFile(DEMO_IMAGE), image("COFF2", "0x00C2"), true},
        {"a file header of 22 bytes alone", coff1.substr(0, 22), image("COFF1", "0x00C1"), true},
        // Only a whole file header, and only with those identifiers.
        {"a file header cut short", coff2.substr(0, 21), nulByte, false},
        {"another identifier", withByte(coff2, 0, '\xC3'), nulByte, false},
        {"0x01C2", withByte(coff2, 1, '\x01'),
         "boot.c, line 1: the byte 0x01 is a control character, which no boot text holds", false},
    };
    for (const Case& c : cases) {
        for (const bool check : {false, true}) {
            SCOPED_TRACE(c.what + (check ? ", --check" : ""));
            BoardDir board;
            writeFile(board.dir().path() / "boot.c", c.bytes);
            const LoadRun run = board.run(check ? std::vector<std::string>{"--check", "boot.c"}
                                                : std::vector<std::string>{"boot.c"});
            const bool boardUp = !check && !c.asImage;
            EXPECT_EQ(run.output, (boardUp ? BOARD_UP : "") + "!! Error:\n" + c.said + "\n");
            EXPECT_EQ(run.status, hostExitStatus(-1));
            EXPECT_EQ(run.journal, boardUp ? BOARD_UP_CALLS : std::vector<std::string>{});
            EXPECT_EQ(hostloadLines(run.errors), std::vector<std::string>{"hostload: " + c.said});
            EXPECT_EQ(board.memory().empty(), !boardUp);
        }
    }
}

// A file that opens but cannot be read: its first page is never mapped.
TEST(Hostload, AFileThatOpensButCannotBeReadIsRefusedBeforeTheDspStarts) {
#ifndef __linux__
    GTEST_SKIP() << "Linux's /proc/self/mem";
#else
    BoardDir board;
    const LoadRun unreadable = board.run({"/proc/self/mem"});
    EXPECT_EQ(unreadable.output, BOARD_UP + "!! Error:\n/proc/self/mem, line 1: reading the text failed: " +
                                     std::strerror(EIO) + "\n");
    EXPECT_EQ(unreadable.status, hostExitStatus(-1));
    EXPECT_EQ(unreadable.journal, BOARD_UP_CALLS);
#endif
}

// Here the kind of file decides, before any content is read. The output therefore lacks even the
// first board step's line, unlike the refusals of damaged texts.
TEST(Hostload, ABootTextThatIsNotARegularFileIsRefusedBeforeTheBoardIsOpened) {
    BoardDir board;
    std::vector<std::string> streams;
    if (hostHasSpecialFiles()) {
        ASSERT_EQ(makeFifo(board.dir().file("fifo.c")), 0);
        streams.push_back("fifo.c"); // a FIFO nobody writes
    }
    streams.push_back(SAID_OF_THIS_HOST.nullDevice); // a device that reads as empty
    for (const std::string& stream : streams) {
        SCOPED_TRACE(stream);
        ProcessOptions options = board.options();
        // Opening a FIFO for reading waits until somebody opens it for writing. Should hostload
        // ever do that, the limit turns an endless wait into a failed test.
        options.timeLimit = std::chrono::seconds(20);
        const LoadRun run = board.run({stream}, options);
        EXPECT_EQ(run.output,
                  "!! Error:\n" + stream +
                      " is not a regular file: a pipe, a device or another stream cannot be known "
                      "to be whole; give the boot text as a file\n");
        EXPECT_EQ(run.status, hostExitStatus(-1));
        EXPECT_TRUE(run.journal.empty()); // the board was never opened
    }
}

// EVMDSK54X_FAIL makes the simulated board fail the named function, at its first call or at call N
// with "@N". Each row expects the output up to that point and a journal that stops there.
TEST(Hostload, EachFailingDriverCallEndsTheRunWithNothingAfterIt) {
    // No line end follows: a board step prints its line end before its own text, so the error of a
    // failing step continues the step's line.
    const std::string opening = "\n**   Initializing DSK communication channel";
    struct Case {
        std::string function;
        std::string output;
        std::size_t callsBefore; // of the full journal of a good load
    };
    const std::string loaded = BOARD_UP + FIRST_BLOCK + SECOND_BLOCK;
    const std::string entry = "**    Writing program entry point to complete HPI boot\n"
                              "Entry point: 0x500 written at location 0x007f\n";
    // The rows follow the order of a good load, and callsBefore is the failing call's index in its
    // journal: 0 to 4 for the board steps, 5 and 6 for the two block writes, 7 for the entry
    // write, 8 and 9 for the closes. A block's lines and the entry line are printed before their
    // write, so they stand in the output even when that write fails.
    const std::vector<Case> cases = {
        {"evmdsk54x_open", OPEN_FAILED, 0},
        {"evmdsk54x_hpi_open", opening + "\n**   Opening HPI!! Error:\nevmdsk54x_hpi_open failed", 1},
        {"evmdsk54x_reset_dsp",
         opening + "\n**   Opening HPI\n**    Resetting DSP!! Error:\nevmdsk54x_reset_dsp failed", 2},
        {"evmdsk54x_unreset_dsp",
         opening + "\n**   Opening HPI\n**    Resetting DSP\n**    Taking DSP out of reset!! Error:\n"
                   "evmdsk54x_unreset_dsp failed",
         3},
        {"evmdsk54x_flash_access",
         opening + "\n**   Opening HPI\n**    Resetting DSP\n**    Taking DSP out of reset\n"
                   "**    Disabling FLASH access!! Error:\nevmdsk54x_flash_access failed",
         4},
        {"evmdsk54x_hpi_write", BOARD_UP + FIRST_BLOCK + " -- failed", 5},
        {"evmdsk54x_hpi_write@2", loaded + " -- failed", 6},
        {"evmdsk54x_hpi_write_single", loaded + entry + " -- failed", 7},
        {"evmdsk54x_hpi_close",
         loaded + entry + "\nClosing...\n\n**      Closing HPI\n!! Error:\nevmdsk54x_hpi_close failed\n", 8},
        {"evmdsk54x_close",
         loaded + entry +
             "\nClosing...\n\n**      Closing HPI\n**      Closing DSK communication channel\n"
             "!! Error:\nevmdsk54x_close failed\n",
         9},
    };
    const auto goodCalls = concat({BOARD_UP_CALLS, {FIRST_WRITE, SECOND_WRITE}, ENTRY_AND_CLOSE_CALLS});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        BoardDir board;
        const LoadRun run = board.load(TWO_BLOCKS, {{"EVMDSK54X_FAIL", c.function}});
        EXPECT_EQ(run.output, c.output);
        EXPECT_EQ(run.status, hostExitStatus(-1));
        // The journal ends with the failed call: nothing after it, nothing closed.
        EXPECT_EQ(run.journal.size(), c.callsBefore + 1);
        // The ranges below reach callsBefore entries into the journal and would run past the end
        // of a shorter one. Going on with the next row keeps one bad row from hiding the others.
        if (run.journal.size() != c.callsBefore + 1)
            continue;
        EXPECT_EQ(std::vector<std::string>(run.journal.begin(), run.journal.begin() + c.callsBefore),
                  std::vector<std::string>(goodCalls.begin(), goodCalls.begin() + c.callsBefore));
        const std::string& failed = run.journal.back();
        // The journal line is cut at its first space and the setting at its "@". Without an "@",
        // find gives npos and substr keeps the whole name.
        EXPECT_EQ(failed.substr(0, failed.find(' ')), c.function.substr(0, c.function.find('@')));
        // evmdsk54x_open reports failure as -1, since 0 is a handle it may return; the other
        // functions report it as 0.
        EXPECT_NE(failed.find(c.function == "evmdsk54x_open" ? "-> -1 (injected)" : "-> 0 (injected)"),
                  std::string::npos);
    }
}

// Only -1 from evmdsk54x_open means failure, so a test for "not positive" or "negative" in
// hostload would break these loads. The last value is the lowest a signed 32-bit handle can hold.
TEST(Hostload, BoardHandlesOfZeroAndNegativeValuesAreValid) {
    for (const std::string handle : {"0", "-5", "-2147483648"}) {
        BoardDir board;
        const LoadRun run = board.load(TWO_BLOCKS, {{"EVMDSK54X_OPEN_HANDLE", handle}});
        SCOPED_TRACE(handle);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.output, BOARD_UP + FIRST_BLOCK + SECOND_BLOCK + ENTRY_AND_CLOSE);
        // front and back are undefined on an empty vector, so a run without any driver call is
        // reported here and its row left.
        if (run.journal.empty()) {
            ADD_FAILURE() << "no driver call";
            continue;
        }
        EXPECT_EQ(run.journal.front(), "evmdsk54x_open port=0x378 2 1 1 -> " + handle);
        EXPECT_EQ(run.journal.back(), "evmdsk54x_close board=" + handle + " -> 1");
    }
}

// Six words at 0xFC would reach 0x101, while a memory of 0x100 words ends at 0xFF. The board
// refuses the write as a whole: the four words that would have fitted are not stored either.
TEST(Hostload, AWritePastTheEndOfMemoryFails) {
    BoardDir board;
    const LoadRun run = board.load(replaced(TWO_BLOCKS, "dest_addr = 0x80\n", "dest_addr = 0xFC\n"),
                                   {{"EVMDSK54X_MEMORY_WORDS", "0x100"}});
    EXPECT_EQ(run.output, BOARD_UP + replaced(FIRST_BLOCK, "0x80", "0xfc") + " -- failed");
    EXPECT_EQ(run.status, hostExitStatus(-1));
    EXPECT_EQ(run.journal.back(), "evmdsk54x_hpi_write hpi=18512 count=6 dest=0xfc 0 0 -> 0");
    EXPECT_EQ(board.memory(), std::vector<std::uint16_t>(0x100, 0)); // nothing written
}

TEST(Hostload, BadBoardSettingsFailTheOpenAndSaySo) {
    const std::string words = "\" for EVMDSK54X_MEMORY_WORDS: a number of words from 1 to 8388608";
    const std::string fail =
        "\" for EVMDSK54X_FAIL: a comma-separated list of driver function names, each with an optional @N";
    const std::string handle =
        "\" for EVMDSK54X_OPEN_HANDLE: a signed 32-bit handle other than -1, which means failure";
    const std::string device = SAID_OF_THIS_HOST.nullDevice;
    struct Case {
        std::string setting;
        std::string value;
        std::string said; // the line on standard error; one ending in ": " is followed by the host's reason
    };
    const std::vector<Case> cases = {
        {"EVMDSK54X_MEMORY_WORDS", "0", "evmdsk54x: bad value \"0" + words},
        {"EVMDSK54X_MEMORY_WORDS", "8388609", "evmdsk54x: bad value \"8388609" + words},
        {"EVMDSK54X_MEMORY_WORDS", "lots", "evmdsk54x: bad value \"lots" + words},
        {"EVMDSK54X_FAIL", "evmdsk54x_frobnicate", "evmdsk54x: bad value \"evmdsk54x_frobnicate" + fail},
        {"EVMDSK54X_FAIL", "evmdsk54x_close@0", "evmdsk54x: bad value \"evmdsk54x_close@0" + fail},
        {"EVMDSK54X_OPEN_HANDLE", "-1", "evmdsk54x: bad value \"-1" + handle},
        {"EVMDSK54X_OPEN_HANDLE", "4294967296", "evmdsk54x: bad value \"4294967296" + handle},
        {"EVMDSK54X_MEMORY", "/nonexistent/dir/dsp.mem",
         "evmdsk54x: cannot use the memory file /nonexistent/dir/dsp.mem named by EVMDSK54X_MEMORY: "},
        {"EVMDSK54X_MEMORY", device,
         "evmdsk54x: cannot use the memory file " + device +
             " named by EVMDSK54X_MEMORY: it is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting + "=" + c.value);
        BoardDir board;
        const LoadRun run = board.load(TWO_BLOCKS, {{c.setting, c.value}});
        EXPECT_EQ(run.output, OPEN_FAILED);
        EXPECT_EQ(run.status, hostExitStatus(-1));
        EXPECT_EQ(run.journal, std::vector<std::string>{"evmdsk54x_open port=0x378 2 1 1 -> -1"});
        // After the board's word on what it is, one line that says what is
        // wrong, then hostload's.
        const auto said = lines(run.errors);
        ASSERT_EQ(said.size(), 3u) << run.errors;
        EXPECT_EQ(said[2], "hostload: evmdsk54x_open failed");
        if (c.said.ends_with(": ")) {
            EXPECT_TRUE(said[1].starts_with(c.said) && said[1].size() > c.said.size()) << said[1];
        } else {
            EXPECT_EQ(said[1], c.said);
        }
    }
}

TEST(Hostload, AMemoryFileKeepsWhatEarlierRunsWrote) {
    BoardDir board;
    ASSERT_EQ(board.load(TWO_BLOCKS).status, 0);
    // Both destinations move, 0x86 to 0x90 and 0x80 to 0x100, so the second run writes none of the
    // first run's block locations. What is found at 0x80 and 0x86 afterwards can only come from
    // the first run.
    const LoadRun second = board.load(replaced(replaced(TWO_BLOCKS, "0x86", "0x90"), "0x80", "0x100"));
    ASSERT_EQ(second.status, 0);
    const auto memory = board.memory();
    EXPECT_EQ(memory[0x80], 0xFF00);
    EXPECT_EQ(memory[0x86], 0x1234);
    EXPECT_EQ(memory[0x100], 0xFF00);
    EXPECT_EQ(memory[0x90], 0x1234);

    // A memory file of another size is left alone.
    const LoadRun resized = board.load(TWO_BLOCKS, {{"EVMDSK54X_MEMORY_WORDS", "1024"}});
    // The file holds 65536 words and the setting asks for 1024. The open fails with a message
    // naming the setting, and the file is neither cut nor made anew.
    EXPECT_EQ(resized.status, hostExitStatus(-1));
    EXPECT_NE(resized.errors.find("EVMDSK54X_MEMORY_WORDS"), std::string::npos);
    EXPECT_EQ(board.memory().size(), 65536u);
}

TEST(Hostload, WithoutAMemoryFileTheMemoryLivesForOneRun) {
    BoardDir board;
    const LoadRun run = board.load(TWO_BLOCKS, {{"EVMDSK54X_MEMORY", ""}});
    EXPECT_EQ(run.status, 0);
    EXPECT_FALSE(std::filesystem::exists(board.memoryPath()));
}

// HOSTLOAD_PORT reaches evmdsk54x_open as its first argument, which the
// journal shows; the simulated board answers at 0x378 alone, so that any
// other port fails the open with the port tried. A value that names no
// port is refused before any driver call.
TEST(Hostload, TheBoardsPortComesFromHostloadPort) {
    const std::string wanted = "the I/O base address of the board's port is wanted, in hexadecimal after 0x "
                               "(0x278) or in decimal without a leading zero (632), from 1 to 0xFFFF";
    const auto openFailedAt = [](const std::string& port, const std::string& others) {
        return "\n**   Initializing DSK communication channel!! Error:\nevmdsk54x_open failed\n"
               "The board was looked for at port " +
               port + " (from HOSTLOAD_PORT); if it is attached elsewhere (" + others +
               ", or the base a PCIe card was given), set HOSTLOAD_PORT to that port's I/O base address.\n";
    };
    struct Case {
        std::string value;
        std::string journalPort; // empty: refused before any driver call
        std::string output;      // empty: the whole load
    };
    const std::vector<Case> cases = {
        {"0x378", "0x378", ""},
        {"888", "0x378", ""}, // decimal
        {"0X3bc", "0x3bc", openFailedAt("0x3BC", "0x378, 0x278")},
        {"0x278", "0x278", openFailedAt("0x278", "0x378, 0x3BC")},
        {"0xFFFF", "0xffff", openFailedAt("0xFFFF", "0x378, 0x278, 0x3BC")},
        {"65535", "0xffff", openFailedAt("0xFFFF", "0x378, 0x278, 0x3BC")},
        {"0x0000D010", "0xd010", openFailedAt("0xD010", "0x378, 0x278, 0x3BC")},
        {"1", "0x1", openFailedAt("0x1", "0x378, 0x278, 0x3BC")},
        {"0", "", ""},
        {"0x0", "", ""},
        {"0x10000", "", ""},
        {"65536", "", ""},
        {"99999999999999999999", "", ""},
        {"junk", "", ""},
        {"3bc", "", ""},  // hexadecimal digits without 0x
        {"0378", "", ""}, // hexadecimal with its x left out, never decimal 378
        {"0x", "", ""},
        {"0x1g", "", ""},
        {"-1", "", ""},
        {"+888", "", ""},
        {" 0x378", "", ""},
        {"0x378 ", "", ""},
        {"\x1B[2J", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        BoardDir board;
        const LoadRun run = board.load(TWO_BLOCKS, {{"HOSTLOAD_PORT", c.value}});
        if (c.journalPort.empty()) {
            std::string shown = c.value;
            if (shown.front() == '\x1B')
                shown = "\\x1B" + shown.substr(1);
            const std::string refusal = "bad value \"" + shown + "\" for HOSTLOAD_PORT: " + wanted + "\n";
            EXPECT_EQ(run.output, "\n**   Initializing DSK communication channel!! Error:\n" + refusal);
            EXPECT_EQ(run.status, hostExitStatus(-1));
            EXPECT_TRUE(run.journal.empty()); // no driver call
            EXPECT_EQ(run.errors,
                      "hostload: " + refusal); // the board was never opened: hostload's line alone
            continue;
        }
        ASSERT_FALSE(run.journal.empty()) << run.output;
        EXPECT_TRUE(run.journal.front().starts_with("evmdsk54x_open port=" + c.journalPort + " 2 1 1 -> "))
            << run.journal.front();
        if (c.output.empty()) {
            EXPECT_EQ(run.output, BOARD_UP + FIRST_BLOCK + SECOND_BLOCK + ENTRY_AND_CLOSE);
            EXPECT_EQ(run.status, 0);
        } else {
            EXPECT_EQ(run.output, c.output);
            EXPECT_EQ(run.status, hostExitStatus(-1));
            EXPECT_EQ(run.journal.size(), 1u);
        }
    }

    // --version and --help say which port and why.
    BoardDir board;
    const std::string fromDefault = "board port: 0x378, the default (HOSTLOAD_PORT sets another)";
    for (const std::string word : {"--version", "--help"}) {
        SCOPED_TRACE(word);
        using Settings = std::map<std::string, std::string>;
        const auto said = lines(board.run({word}).output);
        EXPECT_NE(std::find(said.begin(), said.end(), fromDefault), said.end());
        const auto set = lines(board.run({word}, Settings{{"HOSTLOAD_PORT", "0x278"}}).output);
        EXPECT_NE(std::find(set.begin(), set.end(), "board port: 0x278, from HOSTLOAD_PORT"), set.end());
        const auto bad = lines(board.run({word}, Settings{{"HOSTLOAD_PORT", "0"}}).output);
        EXPECT_NE(
            std::find(bad.begin(), bad.end(), "board port: bad value \"0\" for HOSTLOAD_PORT: " + wanted),
            bad.end());
    }
    // An empty value counts as unset.
    if (const auto empty = hostloadWithEmptyVariables({"HOSTLOAD_PORT"}, {"--version"})) {
        EXPECT_EQ(lines(empty->output).back(), fromDefault);
    }
}

// For scripts and builds: with --batch a run ends in 0, 1 or 2 on every
// host, where a failure is -1 without it (all 32 bits on Windows, which a
// batch file's `if errorlevel 1` does not see), and says and does all that
// the same run says and does without it.
TEST(Hostload, WithBatchARunEndsInZeroOneOrTwoAndSaysWhatItSaysWithout) {
    struct Case {
        std::vector<std::string> arguments; // after --batch
        std::map<std::string, std::string> settings;
        int status;        // with --batch, on every host
        int statusWithout; // as main returns it
    };
    const std::vector<Case> cases = {
        {{"boot.c"}, {}, 0, 0},
        {{"boot.c", "more"}, {}, 0, 0},
        {{"boot.c"}, {{"EVMDSK54X_FAIL", "evmdsk54x_hpi_write"}}, 1, -1},
        {{"boot.c"}, {{"EVMDSK54X_FAIL", "evmdsk54x_close"}}, 1, -1},
        {{"damaged.c"}, {}, 1, -1},
        {{"missing.c"}, {}, 1, -1},
        {{"--check", "boot.c"}, {}, 0, 0},
        {{"--check", "damaged.c"}, {}, 1, -1},
        {{"--check", "missing.c"}, {}, 1, -1},
        {{}, {}, 2, 1},
        {{"--check"}, {}, 2, 1},
        {{"--version"}, {}, 0, 0},
        {{"-h"}, {}, 0, 0},
    };
    BoardDir board;
    writeFile(board.dir().path() / "boot.c", TWO_BLOCKS);
    writeFile(board.dir().path() / "damaged.c", replaced(TWO_BLOCKS, "(6)", "(7)"));
    for (const Case& c : cases) {
        std::vector<std::string> batch = {"--batch"};
        batch.insert(batch.end(), c.arguments.begin(), c.arguments.end());
        SCOPED_TRACE(::testing::PrintToString(batch));
        const LoadRun with = board.run(batch, c.settings);
        const LoadRun without = board.run(c.arguments, c.settings);
        EXPECT_EQ(with.status, c.status);
        EXPECT_EQ(without.status, hostExitStatus(c.statusWithout));
        EXPECT_EQ(with.output, without.output);
        EXPECT_EQ(with.errors, without.errors);
        EXPECT_EQ(with.journal, without.journal);
    }
    // --batch only as the first word: elsewhere it is a name.
    const LoadRun after = board.run({"--check", "--batch"});
    EXPECT_EQ(after.output,
              "File could not be opened for reading\n--batch: " + hostErrorText(ENOENT, 2) + "\n");
    EXPECT_EQ(after.status, hostExitStatus(-1));
}

// Every failure is told on standard output as it always was, and also in
// one line of hostload's on standard error, with the host's reason where
// there is one, for a log that keeps errors apart from the progress.
TEST(Hostload, EveryFailureIsAlsoOneLineOnStandardError) {
    const std::string noSuchFile = hostErrorText(ENOENT, 2);
    const std::string nullDevice = SAID_OF_THIS_HOST.nullDevice;
    struct Case {
        std::vector<std::string> arguments;
        std::map<std::string, std::string> settings;
        std::vector<std::string> said; // hostload's lines on standard error
    };
    const std::vector<Case> cases = {
        {{}, {}, {"hostload: no boot text named (hostload --help says how to run it)"}},
        {{"missing.c"}, {}, {"hostload: cannot open missing.c: " + noSuchFile}},
        {{"directory.c"}, {}, {"hostload: cannot open directory.c: " + std::string(std::strerror(EISDIR))}},
        {{nullDevice},
         {},
         {"hostload: " + nullDevice +
          " is not a regular file: a pipe, a device or another stream cannot be known to be whole; give the "
          "boot text as a file"}},
        {{"damaged.c"},
         {},
         {"hostload: damaged.c, line 3: the decimal length \"(7)\" does not match the length 0x6 (6)"}},
        {{"empty.c"},
         {},
         {"hostload: empty.c: the text holds no block (no \"Section\" line): it is not a boot text, or an "
          "empty "
          "one from a secdump run that failed or is still at its prompt"}},
        {{"boot.c"}, {{"EVMDSK54X_FAIL", "evmdsk54x_open"}}, {"hostload: evmdsk54x_open failed"}},
        {{"boot.c"}, {{"EVMDSK54X_FAIL", "evmdsk54x_hpi_open"}}, {"hostload: evmdsk54x_hpi_open failed"}},
        {{"boot.c"},
         {{"EVMDSK54X_FAIL", "evmdsk54x_hpi_write"}},
         {"hostload: evmdsk54x_hpi_write failed for the block of 0x6 words at 0x80"}},
        {{"boot.c"},
         {{"EVMDSK54X_FAIL", "evmdsk54x_hpi_write@2"}},
         {"hostload: evmdsk54x_hpi_write failed for the block of 0x1 words at 0x86"}},
        {{"boot.c"},
         {{"EVMDSK54X_FAIL", "evmdsk54x_hpi_write_single"}},
         {NO_ENTRY_ADDRESS_WARNING.substr(0, NO_ENTRY_ADDRESS_WARNING.size() - 1),
          "hostload: evmdsk54x_hpi_write_single failed for the entry address 0x500 at location 0x007f"}},
        {{"boot.c"},
         {{"EVMDSK54X_FAIL", "evmdsk54x_hpi_close"}},
         {NO_ENTRY_ADDRESS_WARNING.substr(0, NO_ENTRY_ADDRESS_WARNING.size() - 1),
          "hostload: evmdsk54x_hpi_close failed"}},
        {{"boot.c"},
         {{"HOSTLOAD_PORT", "0x"}},
         {"hostload: bad value \"0x\" for HOSTLOAD_PORT: the I/O base address of the board's port is wanted, "
          "in "
          "hexadecimal after 0x (0x278) or in decimal without a leading zero (632), from 1 to 0xFFFF"}},
    };
    BoardDir board;
    writeFile(board.dir().path() / "boot.c", TWO_BLOCKS);
    writeFile(board.dir().path() / "damaged.c", replaced(TWO_BLOCKS, "(6)", "(7)"));
    writeFile(board.dir().path() / "empty.c", "");
    std::filesystem::create_directory(board.dir().path() / "directory.c");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said.back());
        const LoadRun run = board.run(c.arguments, c.settings);
        EXPECT_EQ(hostloadLines(run.errors), c.said) << run.errors;
        EXPECT_NE(run.status, 0);
    }

    // A driver that cannot be bound: the first line of what standard output says of it.
    const LoadRun unbound = board.run({"boot.c"}, {{"HOSTLOAD_DRIVER", board.dir().file("no-driver.so")}});
    const std::string account = unbound.output.substr(unbound.output.find("!! Error:\n") + 10);
    const std::string firstLine = account.substr(0, account.find('\n'));
    EXPECT_EQ(
        hostloadLines(unbound.errors),
        std::vector<std::string>{"hostload: " + firstLine.substr(0, firstLine.find_last_not_of(':') + 1)});
}

// A text in which no block writes the entry address 0x0500, where the DSP
// starts, loads as any other, with a warning before the entry write (which a
// failed write after the last block shows) and none where a block writes it.
TEST(Hostload, ALoadInWhichNoBlockWritesTheEntryAddressIsWarnedOf) {
    const auto section = [](std::uint32_t address, std::size_t words) {
        return expectedSection(".text", address, 0, std::vector<std::uint16_t>(words, 0x7700));
    };
    const std::string warning = NO_ENTRY_ADDRESS_WARNING.substr(0, NO_ENTRY_ADDRESS_WARNING.size() - 1);
    struct Case {
        std::string what;
        std::string text;
        std::map<std::string, std::string> settings;
        int status;
        std::vector<std::string> said; // hostload's lines on standard error
    };
    const std::vector<Case> cases = {
        {".text at 0x0500", section(0x500, 48), {}, 0, {}},
        {".text at 0x0500, then other blocks", section(0x500, 48) + TWO_BLOCKS, {}, 0, {}},
        {".text at 0x0501", section(0x501, 48), {}, 0, {warning}},
        {"ending at 0x04FF", section(0x4F0, 16), {}, 0, {warning}},
        {"ending at 0x0500", section(0x4F0, 17), {}, 0, {}},
        {"a block of no words at 0x0500",
         TWO_BLOCKS +
             "Section = empty\nsrc_addr = 0x0\nlength = 0x0 (0)\ndest_addr = 0x500\nspace = 0\n    \n",
         {},
         0,
         {warning}},
        {"after a block", TWO_BLOCKS, {}, 0, {warning}},
        {"before the entry write",
         TWO_BLOCKS,
         {{"EVMDSK54X_FAIL", "evmdsk54x_hpi_write_single"}},
         -1,
         {warning,
          "hostload: evmdsk54x_hpi_write_single failed for the entry address 0x500 at location 0x007f"}},
        {"not when the last block fails",
         TWO_BLOCKS,
         {{"EVMDSK54X_FAIL", "evmdsk54x_hpi_write@2"}},
         -1,
         {"hostload: evmdsk54x_hpi_write failed for the block of 0x1 words at 0x86"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BoardDir board;
        const LoadRun run = board.load(c.text, c.settings);
        EXPECT_EQ(run.status, hostExitStatus(c.status)) << run.output;
        EXPECT_EQ(hostloadLines(run.errors), c.said) << run.errors;
        if (c.status == 0) {
            EXPECT_TRUE(run.output.ends_with(ENTRY_AND_CLOSE)) << run.output;
            EXPECT_EQ(board.memory()[0x7F], 0x0500);
        }
    }
}

} // namespace
