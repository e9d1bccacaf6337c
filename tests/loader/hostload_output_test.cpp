// hostload's standard output while a load runs: the progress reaches its
// reader before the load ends, what it printed is there however a driver
// call ends the run, and a standard output that cannot be written is told.
#include "driver/driver_binding.h"
#include "driver/library_driver.h"
#include "hostload_runner.h"
#include "progress_reader.h"
#include "two_blocks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <streambuf>

using namespace test_support;

namespace {

// What hostload prints up to the last board step, which it writes out
// before that step's call.
const std::string UP_TO_FLASH_ACCESS = BOARD_UP.substr(0, BOARD_UP.find("\n**    DSK Init Passed"));

// The stand-in holds its first block write, then its second, each until
// the test lets it go: what was printed before each call has arrived while
// the call runs; before the second, the first took its time, and the lines
// printed after the first board step are written out too.
TEST(HostloadOutput, TheProgressArrivesWhileADriverCallHoldsTheLoad) {
    BoardDir board;
    const std::string hold = board.dir().file("hold");
    ProgressReader reader(board, {{"HOSTLOAD_DRIVER", STAND_IN_DRIVER}, {"STAND_IN_HOLD", hold}});
    ASSERT_TRUE(waitUntil(reader.process(), [&] { return exists(hold + ".1.held"); }));
    EXPECT_EQ(reader.arrivedAs(UP_TO_FLASH_ACCESS), UP_TO_FLASH_ACCESS);

    writeFile(hold + ".1", "");
    ASSERT_TRUE(waitUntil(reader.process(), [&] { return exists(hold + ".2.held"); }));
    const std::string upToSecond = BOARD_UP + FIRST_BLOCK + SECOND_BLOCK;
    EXPECT_EQ(reader.arrivedAs(upToSecond), upToSecond);

    writeFile(hold + ".2", "");
    const auto [status, output] = reader.end();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(output, upToSecond + ENTRY_AND_CLOSE);
}

// A driver that aborts in a call: what was printed is there.
TEST(HostloadOutput, ADriverThatAbortsLeavesWhatWasPrinted) {
    BoardDir board;
    const LoadRun run =
        board.load(TWO_BLOCKS, {{"HOSTLOAD_DRIVER", STAND_IN_DRIVER}, {"STAND_IN_ABORT", "1"}});
    EXPECT_EQ(run.output, BOARD_UP + FIRST_BLOCK);
    EXPECT_EQ(run.status, hostAbortStatus());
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
    ASSERT_TRUE(binding.library) << binding.failure;
    CountedFlushes flushes;
    std::ostream progress(&flushes);
    hostload::LibraryDriver driver(std::move(binding), progress);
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

    // Fast writes flush only once a tenth of a second has passed, and then
    // do: at the latest the first one after it.
    const auto due = flushes.last + std::chrono::milliseconds(100);
    bool flushed = false;
    while (!flushed && std::chrono::steady_clock::now() < due)
        flushed = fastWriteFlushed();
    EXPECT_TRUE(flushed || fastWriteFlushed());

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
