// hostload on POSIX: a journal that is not a regular file, boot text names
// that hold control characters, and standard descriptors closed at its start.
#include "hostload_runner.h"
#include "two_blocks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include <sys/stat.h>

using namespace test_support;

namespace {

TEST(Hostload, AJournalThatIsNotARegularFileFailsTheOpenWithoutWaiting) {
    BoardDir board;
    const std::string fifo = board.dir().file("journal.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    writeFile(board.dir().path() / "boot.c", TWO_BLOCKS);
    for (const std::string& journal : {fifo, std::string("/dev/null")}) {
        SCOPED_TRACE(journal);
        ProcessOptions options = board.options({{"EVMDSK54X_TRACE", journal}});
        options.timeLimit = std::chrono::seconds(20);
        const LoadRun run = board.run({"boot.c"}, options);
        EXPECT_EQ(run.output, OPEN_FAILED);
        EXPECT_EQ(run.status, hostExitStatus(-1));
        // After the board's word on what it is, and before hostload's.
        const std::string refusal = "evmdsk54x: cannot append to the journal " + journal +
                                    " named by EVMDSK54X_TRACE: it is not a regular file";
        EXPECT_TRUE(run.errors.ends_with(refusal + "\nhostload: evmdsk54x_open failed\n")) << run.errors;
        EXPECT_FALSE(std::filesystem::exists(board.memoryPath())); // the board was never opened
    }
}

// Standard error sent where standard output goes (2>&1, or a terminal):
// each line of hostload's there comes in its place among the progress, a
// failure's on a line of its own after the " -- failed" that ends the
// progress without a line break.
TEST(Hostload, ItsLinesOnStandardErrorComeInTheirPlaceAmongTheProgress) {
    BoardDir board;
    writeFile(board.dir().path() / "boot.c", TWO_BLOCKS);
    const ProcessOptions options = board.options({{"EVMDSK54X_FAIL", "evmdsk54x_hpi_write_single"}});
    const ProcessResult run = runProcess("/bin/sh", {"-c", "exec \"$0\" boot.c 2>&1", HOSTLOAD_EXE}, options);
    // The simulated board's own word comes during the open, after its step.
    const std::string firstStep = "\n**   Initializing DSK communication channel";
    const std::string boardUp =
        firstStep +
        "evmdsk54x: the simulated board, not a board's driver: no hardware is touched; "
        "the DSP's memory is the file " +
        board.memoryPath() + " (EVMDSK54X_MEMORY)\n" + BOARD_UP.substr(firstStep.size());
    EXPECT_EQ(run.output, boardUp + FIRST_BLOCK + SECOND_BLOCK + NO_ENTRY_ADDRESS_WARNING +
                              "**    Writing program entry point to complete HPI boot\n"
                              "Entry point: 0x500 written at location 0x007f\n -- failed\n"
                              "hostload: evmdsk54x_hpi_write_single failed for the entry address 0x500 at "
                              "location 0x007f\n");
    EXPECT_EQ(run.status, hostExitStatus(-1));
}

TEST(Hostload, ControlCharactersInTheBootTextsNameArePrintedEscaped) {
    BoardDir board;
    // UTF-8 stays as it is, also where its bytes fall in the C1 range (程 is E7 A8 8B); a C1 control
    // stays escaped whether it is a byte of its own or encoded in UTF-8.
    const std::string name = "boot\x1B[2J\x9B\xC2\x9B\x7F\n\u7A0B.c";
    writeFile(board.dir().path() / name, replaced(TWO_BLOCKS, "(6)", "(7)"));
    const LoadRun run = board.run({name});
    EXPECT_EQ(run.output, BOARD_UP + "!! Error:\nboot\\x1B[2J\\x9B\\xC2\\x9B\\x7F\\x0A\u7A0B.c, line 3: the "
                                     "decimal length \"(7)\" does not match the length 0x6 (6)\n");
    EXPECT_EQ(run.status, hostExitStatus(-1));
}

TEST(Hostload, ClosedStandardDescriptorsCannotTakeInTheBoardsMemory) {
    // Standard input and output closed by the runner; standard output and
    // error by a shell, as `hostload boot.c >&- 2>&-` closes them.
    for (const bool outputAndError : {false, true}) {
        SCOPED_TRACE(outputAndError ? "1 and 2 closed" : "0 and 1 closed");
        BoardDir board;
        writeFile(board.dir().path() / "boot.c", TWO_BLOCKS);
        ProcessOptions options = board.options();
        LoadRun run;
        if (outputAndError) {
            std::filesystem::remove(board.journalPath());
            run =
                loadRunOf(runProcess("/bin/sh", {"-c", "exec \"$0\" boot.c >&- 2>&-", HOSTLOAD_EXE}, options),
                          board.journalPath());
        } else {
            options.closedDescriptors = {0, 1};
            run = board.run({"boot.c"}, options);
        }
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.journal, concat({BOARD_UP_CALLS, {FIRST_WRITE, SECOND_WRITE}, ENTRY_AND_CLOSE_CALLS}));
        const auto memory = board.memory();
        ASSERT_EQ(memory.size(), 65536u); // not written over with the progress lines or the board's notice
        EXPECT_EQ(memory[0], 0);
        EXPECT_EQ(memory[0x80], 0xFF00);
        EXPECT_EQ(memory[0x7F], 0x0500);
    }
}

// Standard error closed, and held on the null device: a file that the
// driver opens for writing when it is loaded (a log of its own) does not
// take its place and receive what hostload says there.
TEST(Hostload, AClosedStandardErrorTakesNoFileOfTheDriversIn) {
    BoardDir board;
    const std::string log = board.dir().file("driver.log");
    const ProcessOptions options =
        board.options({{"HOSTLOAD_DRIVER", STAND_IN_DRIVER}, {"STAND_IN_LOG", log}});
    // --version with a standard output that cannot be written, which is told on standard error.
    const ProcessResult run =
        runProcess("/bin/sh", {"-c", "exec \"$0\" --version >/dev/full 2>&-", HOSTLOAD_EXE}, options);
    EXPECT_EQ(run.status, hostExitStatus(-1));
    EXPECT_EQ(readFile(log), "");
}

} // namespace
