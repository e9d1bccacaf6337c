// hostload's standard output on POSIX: a signal during a driver call, or
// one ignored from the start; a reader that goes away, or that stops
// reading while a driver's thread ends the process; a driver's printf in
// its place; and a standard output that cannot be written.
#include "expected_boot_text.h"
#include "failing_calls.h"
#include "hostload_runner.h"
#include "progress_reader.h"
#include "two_blocks.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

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

// A thread of the driver's own calls exit between two calls, here while
// hostload waits to write its progress into a pipe that its reader has let
// fill: the run fails, with a line that names the step, and the DSP is
// never started.
TEST(HostloadOutput, AnExitFromADriversThreadBetweenCallsFailsTheRun) {
    BoardDir board;
    std::string text = "Section = .text\n";
    for (std::uint32_t block = 0; block < 1000; ++block) // more progress than the pipe holds
        text += expectedBlock(0x1000 + block, 0, std::vector<std::uint16_t>{0x1234});
    writeFile(board.dir().path() / "boot.c", text);
    const std::string fifo = board.dir().file("progress.fifo");
    const std::string exitNow = board.dir().file("exit-now");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ProcessOptions options = board.options({{"HOSTLOAD_DRIVER", STAND_IN_DRIVER},
                                            {"STAND_IN_THREAD_EXIT", "0"},
                                            {"STAND_IN_EXIT_WHEN", exitNow}});
    options.standardOutputFile = fifo;
    RunningProcess run(HOSTLOAD_EXE, {"boot.c"}, options);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK); // the program holds it open for writing
    ASSERT_GE(reader, 0);
    const auto unread = [reader] {
        int bytes = 0;
        return ::ioctl(reader, FIONREAD, &bytes) == 0 ? bytes : -1;
    };
    // A full pipe (no room for a page): hostload waits in its own write, in
    // no driver call, until the thread's exit has had its way.
    EXPECT_TRUE(waitUntil(run, [&] { return unread() > ::fcntl(reader, F_GETPIPE_SZ) - 4096; }));
    writeFile(exitNow, "");
    EXPECT_TRUE(waitUntil(run, [&] { return exists(exitNow + ".exiting"); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::string output;
    char piece[4096];
    // Read to the end, which comes when the program has ended.
    const auto readSome = [&] {
        const ssize_t got = ::read(reader, piece, sizeof piece);
        output.append(piece, got > 0 ? static_cast<std::size_t>(got) : 0);
        return got;
    };
    waitUntil(run, [&] { return readSome() == 0; });
    while (readSome() > 0) {
    }
    ::close(reader);
    EXPECT_EQ(run.wait().status, hostExitStatus(-1));
    EXPECT_NE(
        output.find("!! Error:\nthe driver library ended hostload between calls, after evmdsk54x_hpi_write "
                    "returned (it called exit): the load did not complete\n"),
        std::string::npos)
        << output.substr(output.size() > 400 ? output.size() - 400 : 0);
    EXPECT_EQ(output.find("Entry point"), std::string::npos);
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
