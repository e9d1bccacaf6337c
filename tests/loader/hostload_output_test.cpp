// hostload's standard output while a load runs: the progress reaches its
// reader before the load ends, what it printed is there however a driver
// call ends the run, and a standard output that cannot be written is told.
#include "driver/driver_search.h"
#include "driver/library_driver.h"
#include "hostload_runner.h"
#include "two_blocks.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <streambuf>
#include <thread>
#ifndef _WIN32
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace test_support;

namespace {

// What hostload prints up to the last board step, which it writes out
// before that step's call.
const std::string UP_TO_FLASH_ACCESS = BOARD_UP.substr(0, BOARD_UP.find("\n**    DSK Init Passed"));

constexpr auto PATIENCE = std::chrono::seconds(60);

// Waits until `done()` holds, for a minute at most; whether it held.
template <typename Condition> bool waitUntil(Condition done) {
    const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// hostload's standard output as a reader meets it: through a pipe (a FIFO)
// on POSIX, in its file on Windows, where the runner gives it one.
class ProgressReader {
public:
    ProgressReader(const BoardDir& board, const std::map<std::string, std::string>& settings) {
        writeFile(board.dir().path() / "boot.c", TWO_BLOCKS);
        ProcessOptions options = board.options(settings);
#ifndef _WIN32
        fifo_ = board.dir().file("progress.fifo");
        EXPECT_EQ(mkfifo(fifo_.c_str(), 0600), 0);
        options.standardOutputFile = fifo_;
#endif
        run_ = std::make_unique<RunningProcess>(HOSTLOAD_EXE, std::vector<std::string>{"boot.c"}, options);
#ifndef _WIN32
        // Never waits: the program holds the FIFO open for writing.
        fd_ = ::open(fifo_.c_str(), O_RDONLY | O_NONBLOCK);
#endif
    }
    ~ProgressReader() {
#ifndef _WIN32
        if (fd_ >= 0)
            ::close(fd_);
#endif
    }
    ProgressReader(const ProgressReader&) = delete;
    ProgressReader& operator=(const ProgressReader&) = delete;

    // What has arrived so far.
    std::string arrived() {
#ifdef _WIN32
        return fromHostText(run_->outputSoFar());
#else
        char piece[4096];
        for (ssize_t got = 0; (got = ::read(fd_, piece, sizeof piece)) > 0;)
            text_.append(piece, static_cast<std::size_t>(got));
        return text_;
#endif
    }
    // Waits until at least `bytes` have arrived; what has.
    std::string arrivedAtLeast(std::size_t bytes) {
        waitUntil([&] { return arrived().size() >= bytes; });
        return arrived();
    }
    RunningProcess& process() { return *run_; }
    // The status, and everything that arrived.
    std::pair<int, std::string> end() {
        const ProcessResult result = run_->wait();
#ifdef _WIN32
        return {result.status, result.output};
#else
        return {result.status, arrived()};
#endif
    }

private:
    std::unique_ptr<RunningProcess> run_;
#ifndef _WIN32
    std::string fifo_;
    int fd_ = -1;
    std::string text_;
#endif
};

bool exists(const std::string& file) { return std::filesystem::exists(file); }

// The stand-in holds its first block write, then its second, each until
// the test lets it go: what was printed before each call has arrived while
// the call runs; before the second, the first took its time, and the lines
// printed after the first board step are written out too.
TEST(HostloadOutput, TheProgressArrivesWhileADriverCallHoldsTheLoad) {
    BoardDir board;
    const std::string hold = board.dir().file("hold");
    ProgressReader reader(board, {{"HOSTLOAD_DRIVER", STAND_IN_DRIVER}, {"STAND_IN_HOLD", hold}});
    ASSERT_TRUE(waitUntil([&] { return exists(hold + ".1.held"); }));
    EXPECT_EQ(reader.arrivedAtLeast(UP_TO_FLASH_ACCESS.size()), UP_TO_FLASH_ACCESS);

    writeFile(hold + ".1", "");
    ASSERT_TRUE(waitUntil([&] { return exists(hold + ".2.held"); }));
    const std::string upToSecond = BOARD_UP + FIRST_BLOCK + SECOND_BLOCK;
    EXPECT_EQ(reader.arrivedAtLeast(upToSecond.size()), upToSecond);

    writeFile(hold + ".2", "");
    const auto [status, output] = reader.end();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(output, upToSecond + ENTRY_AND_CLOSE);
}

#ifndef _WIN32
// A signal that ends the run during a driver call: what hostload printed
// is there, and the signal's own end (its status) stands.
TEST(HostloadOutput, ASignalDuringADriverCallLeavesWhatWasPrinted) {
    for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(number);
        BoardDir board;
        const std::string hold = board.dir().file("hold");
        ProgressReader reader(board, {{"HOSTLOAD_DRIVER", STAND_IN_DRIVER}, {"STAND_IN_HOLD", hold}});
        ASSERT_TRUE(waitUntil([&] { return exists(hold + ".1.held"); }));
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
    ASSERT_TRUE(waitUntil([&] { return exists(hold + ".1.held"); }));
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
    ASSERT_TRUE(waitUntil([&] { return exists(gone) && exists(hold + ".1.held"); }));
    writeFile(hold + ".1", "");
    writeFile(hold + ".2", "");
    const ProcessResult result = run.wait();
    EXPECT_EQ(result.status, hostExitStatus(-1)); // not killed by SIGPIPE
    EXPECT_EQ(result.errors,
              std::string("hostload: cannot write to standard output: ") + std::strerror(EPIPE) + "\n");
}

// A driver's printf goes out where it was printed, between hostload's lines.
TEST(HostloadOutput, WhatADriverPrintsStaysInItsPlace) {
    BoardDir board;
    const LoadRun run =
        board.load(TWO_BLOCKS, {{"HOSTLOAD_DRIVER", STAND_IN_DRIVER}, {"STAND_IN_PRINT", "<driver>"}});
    EXPECT_EQ(run.output, BOARD_UP + FIRST_BLOCK + "<driver>" + SECOND_BLOCK + "<driver>" + ENTRY_AND_CLOSE);
}

// secdump's words for it: on standard error, and -1 even when the load
// went well.
TEST(HostloadOutput, AStandardOutputThatCannotBeWrittenIsTold) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"boot.c"}, {"--check", "boot.c"}, {"--version"}}) {
        SCOPED_TRACE(arguments.front());
        BoardDir board;
        writeFile(board.dir().path() / "boot.c", TWO_BLOCKS);
        ProcessOptions options = board.options();
        options.standardOutputFile = "/dev/full";
        const LoadRun run = board.run(arguments, options);
        EXPECT_EQ(run.status, hostExitStatus(-1));
        EXPECT_TRUE(run.errors.ends_with(std::string("hostload: cannot write to standard output: ") +
                                         std::strerror(ENOSPC) + "\n"))
            << run.errors;
        if (arguments.front() == "boot.c") {
            EXPECT_EQ(board.memory().at(0x7F), 0x0500); // the load itself went well
        }
    }
}
#endif

// A driver that aborts in a call: what was printed is there.
TEST(HostloadOutput, ADriverThatAbortsLeavesWhatWasPrinted) {
    BoardDir board;
    const LoadRun run =
        board.load(TWO_BLOCKS, {{"HOSTLOAD_DRIVER", STAND_IN_DRIVER}, {"STAND_IN_ABORT", "1"}});
    EXPECT_EQ(run.output, BOARD_UP + FIRST_BLOCK);
#ifdef _WIN32
    EXPECT_EQ(run.status, 3);
#else
    EXPECT_EQ(run.status, 128 + SIGABRT);
#endif
}

// A stream that counts its flushes, and keeps when the last two were.
class CountedFlushes final : public std::streambuf {
public:
    int count = 0;
    std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration sincePrevious{};

protected:
    int sync() override {
        ++count;
        const auto now = std::chrono::steady_clock::now();
        sincePrevious = now - last;
        last = now;
        return 0;
    }
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
};

// When the driver's calls write out the progress: before every board step,
// before a block write only once a tenth of a second has passed or the
// last call took its time. (A machine that stalls may let a tenth of a
// second pass anywhere: a flush between fast writes is checked to come no
// sooner.)
TEST(HostloadOutput, DriverCallsFlushTheProgressAtBoardStepsOnTimeAndAfterSlowCalls) {
    std::fflush(stdout); // the test's own output, which a driver's would have to follow
    hostload::SearchInputs inputs;
    inputs.namedFile = STAND_IN_DRIVER;
    auto binding = hostload::bindDriver(inputs);
    ASSERT_TRUE(std::holds_alternative<hostload::BoundLibrary>(binding));
    CountedFlushes flushes;
    std::ostream progress(&flushes);
    hostload::LibraryDriver driver(std::move(std::get<hostload::BoundLibrary>(binding)), progress);
    constexpr std::uint32_t HPI = 0x4321; // the stand-in's
    const std::uint16_t words[] = {1, 2};
    const auto write = [&] {
        std::int32_t count = 2;
        return driver.evmdsk54x_hpi_write(HPI, words, &count, 0x100, 0, 0);
    };
    // A fast write: true when it flushed, which it may only on time.
    const auto fastWriteFlushed = [&] {
        const int before = flushes.count;
        EXPECT_EQ(write(), 1);
        if (flushes.count == before)
            return false;
        EXPECT_GE(flushes.sincePrevious, std::chrono::milliseconds(100));
        return true;
    };

    EXPECT_EQ(driver.evmdsk54x_open(0x378, 2, 1, 1), 7);
    EXPECT_EQ(flushes.count, 1);
    EXPECT_EQ(driver.evmdsk54x_hpi_open(7), HPI);
    EXPECT_EQ(flushes.count, 2);

    // Fast writes flush only once a tenth of a second has passed, and then do.
    EXPECT_TRUE(waitUntil(fastWriteFlushed));

    // A slow call: the write after it flushes, whenever it comes.
    setEnvironment("STAND_IN_CALL_MS", "15");
    fastWriteFlushed();
    setEnvironment("STAND_IN_CALL_MS", "");
    const int afterSlowCall = flushes.count;
    EXPECT_EQ(write(), 1);
    EXPECT_EQ(flushes.count, afterSlowCall + 1);
    fastWriteFlushed();

    const int beforeSteps = flushes.count;
    EXPECT_EQ(driver.evmdsk54x_hpi_write_single(HPI, &words[0], 0x7F, 1, 0), 0); // the stand-in wants 0x0500
    EXPECT_EQ(driver.evmdsk54x_hpi_close(HPI), 1);
    EXPECT_EQ(driver.evmdsk54x_close(7), 1);
    EXPECT_EQ(flushes.count, beforeSteps + 3);
}

} // namespace
