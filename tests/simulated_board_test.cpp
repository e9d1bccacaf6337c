// The simulated board on its own: its order rules, its memory and its
// settings.
#include "board_settings.h"
#include "fault_plan.h"
#include "simulated_board.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

using namespace board;

namespace {

// The fields not named here keep the defaults of BoardSettings, so a test states just what it
// depends on.
BoardSettings settingsWith(std::uint32_t words, std::string memoryPath = "") {
    BoardSettings settings;
    settings.memoryWords = words;
    settings.memoryPath = std::move(memoryPath);
    return settings;
}

// A board brought up as the loader brings it up; returns the HPI handle.
std::uint32_t bringUp(SimulatedBoard& b, const BoardSettings& settings) {
    std::string problem;
    const std::int32_t handle = b.open(BOARD_PORT_ADDRESS, settings, problem);
    // EXPECT and not ASSERT: gtest's ASSERT macros return without a value, which a function
    // returning the handle cannot do. After a failed open the calls below therefore still run,
    // with handle -1.
    EXPECT_NE(handle, -1) << problem;
    const std::uint32_t hpi = b.hpiOpen(handle);
    EXPECT_TRUE(b.resetDsp(handle) && b.unresetDsp(handle) && b.flashAccess(handle));
    return hpi;
}

TEST(SimulatedBoard, CallsOutOfOrderOrWithForeignHandlesFail) {
    SimulatedBoard b;
    std::string problem;
    std::uint16_t word = 1;
    std::int32_t one = 1;
    EXPECT_EQ(b.hpiOpen(1), 0u);                            // not open
    EXPECT_EQ(b.open(0x278, BoardSettings{}, problem), -1); // no board at that port
    const std::int32_t handle = b.open(BOARD_PORT_ADDRESS, BoardSettings{}, problem);
    EXPECT_EQ(b.open(BOARD_PORT_ADDRESS, BoardSettings{}, problem), -1); // already open
    // Any number but the one open returned is foreign to the board.
    EXPECT_FALSE(b.resetDsp(handle + 1));
    const std::uint32_t hpi = b.hpiOpen(handle);
    ASSERT_NE(hpi, 0u);
    EXPECT_EQ(b.hpiOpen(handle), 0u);              // already open
    EXPECT_FALSE(b.hpiWrite(hpi, &word, &one, 0)); // the DSP is still in reset
    EXPECT_TRUE(b.unresetDsp(handle));
    // The DSP is out of reset by now, so the foreign handle alone makes this write fail; the next
    // line repeats it with the right one.
    EXPECT_FALSE(b.hpiWrite(hpi + 1, &word, &one, 0));
    EXPECT_TRUE(b.hpiWrite(hpi, &word, &one, 0));
    EXPECT_TRUE(b.resetDsp(handle));
    EXPECT_FALSE(b.hpiWriteSingle(hpi, &word, 0)); // in reset again
    // Out of reset again before the HPI is closed, so that the refusal after the close comes from
    // the closed handle and not from the reset.
    EXPECT_TRUE(b.unresetDsp(handle));
    EXPECT_TRUE(b.hpiClose(hpi));
    EXPECT_FALSE(b.hpiWrite(hpi, &word, &one, 0)); // after the HPI is closed
    EXPECT_FALSE(b.hpiClose(hpi));
    EXPECT_TRUE(b.close(handle));
    EXPECT_FALSE(b.close(handle));
}

TEST(SimulatedBoard, WritesPastTheEndOrWithBadCountsWriteNothing) {
    SimulatedBoard b;
    // 0x100 words make 0xFF the last valid address.
    const std::uint32_t hpi = bringUp(b, settingsWith(0x100));
    std::vector<std::uint16_t> block(8, 0xAAAA);
    struct Case {
        std::uint32_t dest;
        std::int32_t count;
        bool ok;
    };
    // 0xF8 + 8 is 0x100 and just fits; 0xF9 + 8 is one word too many. Writing nothing is allowed
    // at the end itself but not beyond it. 0xFFFFFFFF + 2 would wrap round to 1 in 32 bits and
    // look as if it fitted, and INT32_MIN has no positive counterpart in 32 bits, so a check that
    // negates the count would miss it.
    for (const Case c :
         {Case{0xF8, 8, true}, Case{0xF9, 8, false}, Case{0x100, 0, true}, Case{0x101, 0, false},
          Case{0xFFFFFFFF, 2, false}, Case{0, -1, false}, Case{0, INT32_MIN, false}}) {
        // The count goes in through a pointer to a changeable integer, so the const case needs a
        // copy.
        std::int32_t count = c.count;
        EXPECT_EQ(b.hpiWrite(hpi, block.data(), &count, c.dest), c.ok) << c.dest << " " << c.count;
    }
    EXPECT_FALSE(b.hpiWrite(hpi, block.data(), nullptr, 0));
    EXPECT_FALSE(b.hpiWriteSingle(hpi, block.data(), 0x100));
    // The one good write with words in it began at 0xF8, so everything below must still be zero;
    // the refused writes to address 0 would show here.
    for (std::uint32_t a = 0; a < 0xF8; ++a)
        ASSERT_EQ(b.memory()->read(a), 0) << a;
    EXPECT_EQ(b.memory()->read(0xFF), 0xAAAA);
}

TEST(SimulatedBoard, ANonzeroWordAtTheEntryLocationStartsTheDspHoweverItIsWritten) {
    // Written from 0x7E on, the middle word lands at 0x7F.
    const std::vector<std::uint16_t> zeroInTheMiddle = {0x1111, 0, 0x2222};
    const std::vector<std::uint16_t> entryInTheMiddle = {0x1111, 0x0500, 0x2222};
    const std::uint16_t zero = 0;
    const std::uint16_t entry = 0x0500;
    SimulatedBoard b;
    const std::uint32_t hpi = bringUp(b, BoardSettings{});
    std::int32_t count = 3;
    // A zero at the entry location, in a block or alone, leaves the DSP waiting.
    EXPECT_TRUE(b.hpiWrite(hpi, zeroInTheMiddle.data(), &count, 0x7E));
    EXPECT_TRUE(b.hpiWriteSingle(hpi, &zero, BOOT_ENTRY_LOCATION));
    // These two blocks hold nonzero words on both sides of the entry location, 0x7C to 0x7E and
    // 0x80 to 0x82, and must not start the DSP.
    EXPECT_TRUE(b.hpiWrite(hpi, entryInTheMiddle.data(), &count, 0x7C)); // up to 0x7E
    EXPECT_TRUE(b.hpiWrite(hpi, entryInTheMiddle.data(), &count, 0x80));
    EXPECT_FALSE(b.hasStarted());
    EXPECT_TRUE(b.hpiWrite(hpi, entryInTheMiddle.data(), &count, 0x7E));
    EXPECT_TRUE(b.hasStarted());
    // The write that starts the DSP is not counted, although its last word lands at 0x80, behind
    // the entry word.
    EXPECT_EQ(b.writesAfterStart(), 0u);
    EXPECT_TRUE(b.hpiWriteSingle(hpi, &entry, BOOT_ENTRY_LOCATION));
    EXPECT_EQ(b.writesAfterStart(), 1u); // a load would have started the DSP before its last write

    // Reset stops it again; a single write starts it too.
    EXPECT_TRUE(b.resetDsp(DEFAULT_OPEN_HANDLE) && b.unresetDsp(DEFAULT_OPEN_HANDLE));
    // Leaving reset does not start the DSP by itself; it takes a new write to the entry location.
    // The count of late writes begins again too.
    EXPECT_FALSE(b.hasStarted());
    EXPECT_EQ(b.writesAfterStart(), 0u);
    // The HPI handle outlives the reset, so it need not be opened again.
    EXPECT_TRUE(b.hpiWriteSingle(hpi, &entry, BOOT_ENTRY_LOCATION));
    EXPECT_TRUE(b.hasStarted());
    EXPECT_EQ(b.writesAfterStart(), 0u);
}

TEST(SimulatedBoard, TheMemoryFileIsCreatedKeptAndHeldByOneBoardAtATime) {
    test_support::TempDir dir;
    const std::string path = dir.file("dsp.mem");
    {
        SimulatedBoard b;
        const std::uint32_t hpi = bringUp(b, settingsWith(0x40, path));
        // Opening gives the file its full size before anything is written: 0x40 words of two bytes
        // are 0x80 bytes.
        EXPECT_EQ(std::filesystem::file_size(path), 0x80u);

        // A second board on the same file is refused while the first has it.
        SimulatedBoard other;
        std::string problem;
        EXPECT_EQ(other.open(BOARD_PORT_ADDRESS, settingsWith(0x40, path), problem), -1);
        EXPECT_NE(problem.find("in use by another process"), std::string::npos);

        std::uint16_t words[2] = {0x1234, 0xABCD};
        std::int32_t two = 2;
        // 0x3E and 0x3F are the last two words of the memory.
        EXPECT_TRUE(b.hpiWrite(hpi, words, &two, 0x3E));
        // The write is in the file at once, before any close.
        const std::string bytes = test_support::readFile(path);
        // Word 0x3E begins at byte 0x7C, and each word is stored low byte first, so 0x1234 becomes
        // 34 12. Nothing may follow these four bytes.
        EXPECT_EQ(bytes.substr(0x7C), std::string("\x34\x12\xCD\xAB", 4));
    }
    // The block's end destroyed the first board, which lets go of the file though close was never
    // called.
    SimulatedBoard again; // the first board's process "ended" without closing
    const std::uint32_t hpi = bringUp(again, settingsWith(0x40, path));
    EXPECT_NE(hpi, 0u);
    // The second word written before, at 0x3E + 1; opening an existing file keeps what it holds.
    EXPECT_EQ(again.memory()->read(0x3F), 0xABCD);
}

TEST(BoardSettings, ReadFromTheEnvironment) {
    struct Case {
        std::map<std::string, std::string> environment;
        bool good;
    };
    // 8388608 is 0x800000, the largest memory taken, in either notation. Handles span the 32-bit
    // signed range except -1, which open returns for failure. A fault needs the driver function's
    // full name, and a number after any @.
    const std::vector<Case> cases = {
        {{}, true},
        {{{"EVMDSK54X_MEMORY_WORDS", "8388608"}}, true},
        {{{"EVMDSK54X_MEMORY_WORDS", "0x800000"}}, true},
        {{{"EVMDSK54X_MEMORY_WORDS", "8388609"}}, false},
        {{{"EVMDSK54X_MEMORY_WORDS", "12k"}}, false},
        {{{"EVMDSK54X_OPEN_HANDLE", "-2147483648"}}, true},
        {{{"EVMDSK54X_OPEN_HANDLE", "2147483648"}}, false},
        {{{"EVMDSK54X_OPEN_HANDLE", "-1"}}, false},
        {{{"EVMDSK54X_FAIL", "evmdsk54x_open,evmdsk54x_hpi_write@3"}}, true},
        {{{"EVMDSK54X_FAIL", "evmdsk54x_hpi_write@"}}, false},
        {{{"EVMDSK54X_FAIL", "open"}}, false},
    };
    for (const Case& c : cases) {
        // The lookup stands in for getenv, with nullptr for an unset variable, so the test leaves
        // the process's own environment alone. The pointers stay valid because the map outlives
        // the call.
        const auto result = readBoardSettings([&](const char* name) -> const char* {
            auto it = c.environment.find(name);
            return it == c.environment.end() ? nullptr : it->second.c_str();
        });
        EXPECT_EQ(std::holds_alternative<BoardSettings>(result), c.good)
            << (c.environment.empty() ? "" : c.environment.begin()->second);
    }
}

// The caller passes the number of the call, counted from 1, so the answers do not depend on the
// order of the questions.
TEST(FaultPlan, FailsEveryCallOrOnlyTheNth) {
    const auto plan = FaultPlan::parse("evmdsk54x_hpi_write@2,evmdsk54x_close");
    // ASSERT, because the plan is dereferenced below.
    ASSERT_TRUE(plan);
    EXPECT_FALSE(plan->fails(DriverFunction::HpiWrite, 1));
    EXPECT_TRUE(plan->fails(DriverFunction::HpiWrite, 2));
    EXPECT_FALSE(plan->fails(DriverFunction::HpiWrite, 3));
    EXPECT_TRUE(plan->fails(DriverFunction::Close, 1));
    EXPECT_TRUE(plan->fails(DriverFunction::Close, 7));
    EXPECT_FALSE(plan->fails(DriverFunction::Open, 1));
}

} // namespace
