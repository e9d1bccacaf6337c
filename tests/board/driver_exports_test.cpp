// The library's nine functions as a C program calls them, built into this
// process: whatever happens inside a call, it gives the driver's own
// values, and running out of memory part way through is its failure value.
#include "driver_exports.h"
#include "failing_allocation.h"
#include "process_runner.h"
#include "settings/board_settings.h"
#include "simulated_board.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

TEST(DriverExports, ACallThatRunsOutOfMemoryFails) {
    for (const char* name :
         {"EVMDSK54X_MEMORY", "EVMDSK54X_TRACE", "EVMDSK54X_FAIL", "EVMDSK54X_OPEN_HANDLE", "EVMDSK54X_PORT"})
        test_support::setEnvironment(name, "");
    test_support::setEnvironment("EVMDSK54X_MEMORY_WORDS", "0x100");
    std::uint32_t hpi = board::HPI_HANDLE; // as the board hands it out, also when the open is not told
    std::uint16_t words[] = {0x1234, 0x5678};
    std::int32_t count = 2;
    std::uint16_t entry = 0x0500;
    struct Call {
        const char* name;
        std::int64_t failure;
        std::function<std::int64_t()> call;
    };
    // In a load's order. A call whose work was done before memory ran out
    // (the journal's line is made last) fails all the same: the caller
    // cannot know what was done.
    const std::vector<Call> calls = {
        {"evmdsk54x_open", -1, [] { return evmdsk54x_open(board::DEFAULT_PORT, 2, 1, 1); }},
        {"evmdsk54x_hpi_open", 0, [] { return evmdsk54x_hpi_open(board::DEFAULT_OPEN_HANDLE); }},
        {"evmdsk54x_reset_dsp", 0, [] { return evmdsk54x_reset_dsp(board::DEFAULT_OPEN_HANDLE, 0); }},
        {"evmdsk54x_unreset_dsp", 0, [] { return evmdsk54x_unreset_dsp(board::DEFAULT_OPEN_HANDLE, 0); }},
        {"evmdsk54x_flash_access", 0, [] { return evmdsk54x_flash_access(board::DEFAULT_OPEN_HANDLE, 0); }},
        {"evmdsk54x_hpi_write", 0, [&] { return evmdsk54x_hpi_write(hpi, words, &count, 0x80, 0, 0); }},
        {"evmdsk54x_hpi_write_single", 0,
         [&] { return evmdsk54x_hpi_write_single(hpi, &entry, 0x7F, 1, 0); }},
        {"evmdsk54x_hpi_close", 0, [&] { return evmdsk54x_hpi_close(hpi); }},
        {"evmdsk54x_close", 0, [] { return evmdsk54x_close(board::DEFAULT_OPEN_HANDLE); }},
    };
    for (const Call& c : calls) {
        SCOPED_TRACE(c.name);
        test_support::failAnAllocation();
        EXPECT_EQ(c.call(), c.failure);
        EXPECT_TRUE(test_support::anAllocationFailed());
    }
}

} // namespace
