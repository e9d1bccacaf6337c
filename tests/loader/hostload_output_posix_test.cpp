// hostload's standard output on POSIX: a signal during a driver call, or
// one ignored from the start; a reader that goes away; a driver's printf in
// its place; and a standard output that cannot be written.
#include "failing_calls.h"
#include "hostload_runner.h"
#include "progress_reader.h"
#include "two_blocks.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>

using namespace test_support;

namespace {

// A signal that ends the run during a driver call: what hostload printed
// is there, and the signal's own end (its status) stands.
TEST(HostloadOutput, ASignalDuringADriverCallLeavesWhatWasPrinted) {
    for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(number);
        BoardDir board;
        const std::string hold = board.dir().file("hold");
        ProgressReader reader(board, {{"HOSTLOAD_DRIVER", STAND_IN_DRIVER}, {"STAND_IN_HOLD", hold}});
        ASSERT_TRUE(waitUntil(reader.process(), [&] { return exists(hold + ".1.held"); }));
        reader.process().signal(number);
        const auto [status, output] = reader.end();
        EXPECT_EQ(status, 128 + number);
        EXPECT_EQ(output, BOARD_UP + FIRST_BLOCK);
    }
}

// A run started with SIGINT ignored (in the background of a script, say)
// keeps ignoring it.
TEST(HostloadOutput, ASignalIgnoredAtTheStartStaysIgnored) {
    BoardDir board;
    writeFile(board.dir().path() / "boot.c", TWO_BLOCKS);
    const std::string hold = board.dir().file("hold");
    RunningProcess run("/bin/sh", {"-c", "trap '' INT; exec \"$0\" boot.c", HOSTLOAD_EXE},
                       board.options({{"HOSTLOAD_DRIVER", STAND_IN_DRIVER}, {"STAND_IN_HOLD", hold}}));
    ASSERT_TRUE(waitUntil(run, [&] { return exists(hold + ".1.held"); }));
    run.signal(SIGINT);
    writeFile(hold + ".1", "");
    writeFile(hold + ".2", "");
    const ProcessResult result = run.wait();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, BOARD_UP + FIRST_BLOCK + SECOND_BLOCK + ENTRY_AND_CLOSE);
}

// A reader that goes away part way through the load: the load goes on to
// its end, and the failed write is told there.
TEST(HostloadOutput, AReaderThatGoesAwayDoesNotEndTheLoadPartWay) {
    BoardDir board;
    writeFile(board.dir().path() / "boot.c", TWO_BLOCKS);
    const std::string hold = board.dir().file("hold");
    const std::string gone = board.dir().file("reader-gone");
    ProcessOptions options = board.options({{"HOSTLOAD_DRIVER", STAND_IN_DRIVER}, {"STAND_IN_HOLD", hold}});
    RunningProcess run("/bin/bash",
                       {"-c", "\"$0\" boot.c | { head -c 1 >/dev/null; : >\"$1\"; }; exit ${PIPESTATUS[0]}",
                        HOSTLOAD_EXE, gone},
                       options);
    ASSERT_TRUE(waitUntil(run, [&] { return exists(gone) && exists(hold + ".1.held"); }));
    writeFile(hold + ".1", "");
    writeFile(hold + ".2", "");
    const ProcessResult result = run.wait();
    EXPECT_EQ(result.status, hostExitStatus(-1)); // not killed by SIGPIPE
    EXPECT_EQ(result.errors, NO_ENTRY_ADDRESS_WARNING +
                                 std::string("hostload: cannot write to standard output: ") +
                                 std::strerror(EPIPE) + "\n");
}

// A driver's printf goes out where it was printed, between hostload's lines.
TEST(HostloadOutput, WhatADriverPrintsStaysInItsPlace) {
    BoardDir board;
    const LoadRun run =
        board.load(TWO_BLOCKS, {{"HOSTLOAD_DRIVER", STAND_IN_DRIVER}, {"STAND_IN_PRINT", "<driver>"}});
    EXPECT_EQ(run.output, BOARD_UP + FIRST_BLOCK + "<driver>" + SECOND_BLOCK + "<driver>" + ENTRY_AND_CLOSE);
}

// secdump's words for it: on standard error, and -1 even when the load
// went well. A full device refuses the write; one that takes nothing
// returns 0, which is no progress and must not be tried again for ever.
TEST(HostloadOutput, AStandardOutputThatCannotBeWrittenIsTold) {
    struct Case {
        const char* name;
        bool takesNothing; // else /dev/full
        int error;
    };
    for (const Case& way : {Case{"full", false, ENOSPC}, Case{"takes nothing", true, EIO}}) {
        for (const std::vector<std::string>& arguments :
             {std::vector<std::string>{"boot.c"}, {"--check", "boot.c"}, {"--version"}}) {
            SCOPED_TRACE(std::string(way.name) + ": " + arguments.front());
            BoardDir board;
            writeFile(board.dir().path() / "boot.c", TWO_BLOCKS);
            ProcessOptions options = board.options();
            if (way.takesNothing) {
                FailingCall write;
                write.call = "write";
                write.descriptor = 1;
                failCall(options, write);
            } else {
                options.standardOutputFile = "/dev/full";
            }
            options.timeLimit = std::chrono::seconds(20); // a write retried for ever would hang
            const LoadRun run = board.run(arguments, options);
            EXPECT_EQ(run.status, hostExitStatus(-1));
            EXPECT_TRUE(run.errors.ends_with(std::string("hostload: cannot write to standard output: ") +
                                             std::strerror(way.error) + "\n"))
                << run.errors;
            if (arguments.front() == "boot.c") {
                EXPECT_EQ(board.memory().at(0x7F), 0x0500); // the load itself went well
            }
        }
    }
}

// A standard output that fails once and would then take writes again:
// nothing is written to it after the failure, not even the line of a
// driver that ends hostload during a call, and the failure is told.
TEST(HostloadOutput, NothingIsWrittenAfterAFailedWriteNotEvenTheLastLine) {
    BoardDir board;
    writeFile(board.dir().path() / "boot.c", TWO_BLOCKS);
    ProcessOptions options = board.options({{"HOSTLOAD_DRIVER", STAND_IN_DRIVER}, {"STAND_IN_EXIT", "0"}});
    FailingCall write;
    write.call = "write";
    write.error = EIO;
    write.descriptor = 1;
    write.failing = 1;
    failCall(options, write);
    const LoadRun run = board.run({"boot.c"}, options);
    EXPECT_EQ(run.status, hostExitStatus(-1));
    EXPECT_EQ(run.output, "");
    EXPECT_TRUE(run.errors.ends_with(std::string("hostload: cannot write to standard output: ") +
                                     std::strerror(EIO) + "\n"))
        << run.errors;
}

} // namespace
