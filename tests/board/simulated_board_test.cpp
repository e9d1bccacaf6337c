// The simulated board on its own: its order rules, its memory, its
// settings and its injected faults.
#include "settings/board_settings.h"
#include "settings/injected_faults.h"
#include "settings/setting_number.h"
#include "simulated_board.h"
#include "simulated_driver.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>

using namespace board;

namespace {

BoardSettings settingsWith(std::uint32_t words, std::string memoryPath = "") {
    BoardSettings settings;
    settings.memoryWords = words;
    settings.memoryPath = std::move(memoryPath);
    return settings;
}

// A board brought up as the loader brings it up; returns the HPI handle.
std::uint32_t bringUp(SimulatedBoard& b, const BoardSettings& settings) {
    std::string problem;
    const std::int32_t handle = b.open(DEFAULT_PORT, settings, problem);
    EXPECT_NE(handle, -1) << problem;
    const std::uint32_t hpi = b.hpiOpen(handle);
    EXPECT_TRUE(b.resetDsp(handle) && b.unresetDsp(handle) && b.flashAccess(handle));
    return hpi;
}

TEST(SimulatedBoard, CallsOutOfOrderOrWithWrongHandlesFail) {
    SimulatedBoard b;
    std::string problem;
    std::uint16_t word = 1;
    std::int32_t one = 1;
    EXPECT_EQ(b.hpiOpen(1), 0u);                            // not open
    EXPECT_EQ(b.open(0x278, BoardSettings{}, problem), -1); // no board at that port
    const std::int32_t handle = b.open(DEFAULT_PORT, BoardSettings{}, problem);
    EXPECT_EQ(b.open(DEFAULT_PORT, BoardSettings{}, problem), -1); // already open
    EXPECT_FALSE(b.resetDsp(handle + 1));
    const std::uint32_t hpi = b.hpiOpen(handle);
    ASSERT_NE(hpi, 0u);
    EXPECT_EQ(b.hpiOpen(handle), 0u);              // already open
    EXPECT_FALSE(b.hpiWrite(hpi, &word, &one, 0)); // the DSP is still in reset
    EXPECT_TRUE(b.unresetDsp(handle));
    EXPECT_FALSE(b.hpiWrite(hpi + 1, &word, &one, 0));
    EXPECT_TRUE(b.hpiWrite(hpi, &word, &one, 0));
    EXPECT_TRUE(b.resetDsp(handle));
    EXPECT_FALSE(b.hpiWriteSingle(hpi, &word, 0)); // in reset again
    EXPECT_TRUE(b.unresetDsp(handle));
    EXPECT_TRUE(b.hpiClose(hpi));
    EXPECT_FALSE(b.hpiWrite(hpi, &word, &one, 0)); // after the HPI is closed
    EXPECT_FALSE(b.hpiClose(hpi));
    EXPECT_TRUE(b.close(handle));
    EXPECT_FALSE(b.close(handle));
}

// Each call with a handle the board did not hand out, on a board where the
// right handle would have done something: it fails, and the board goes on
// as if it had not been made.
TEST(SimulatedBoard, EveryCallWithAWrongHandleFailsAndChangesNothing) {
    const std::uint16_t entry = 0x0500;
    std::int32_t one = 1;
    // A board that is open, with the DSP held in reset and the HPI not yet open.
    const auto opened = [](SimulatedBoard& b) {
        std::string problem;
        return b.open(DEFAULT_PORT, BoardSettings{}, problem);
    };
    struct Case {
        const char* call;
        // Makes the call with a wrong handle on a board brought up as the
        // loader brings it up, and says whether it failed.
        std::function<bool(SimulatedBoard&, std::int32_t board, std::uint32_t hpi)> withWrongHandle;
    };
    const std::vector<Case> cases = {
        {"reset",
         [](SimulatedBoard& b, std::int32_t board, std::uint32_t) { return !b.resetDsp(board + 1); }},
        {"unreset after a reset",
         [](SimulatedBoard& b, std::int32_t board, std::uint32_t) {
             return b.resetDsp(board) && !b.unresetDsp(board + 1) && b.unresetDsp(board);
         }},
        {"flash access",
         [](SimulatedBoard& b, std::int32_t board, std::uint32_t) { return !b.flashAccess(board + 1); }},
        {"block write",
         [&](SimulatedBoard& b, std::int32_t, std::uint32_t hpi) {
             return !b.hpiWrite(hpi + 1, &entry, &one, BOOT_ENTRY_LOCATION);
         }},
        {"single write",
         [&](SimulatedBoard& b, std::int32_t, std::uint32_t hpi) {
             return !b.hpiWriteSingle(hpi + 1, &entry, BOOT_ENTRY_LOCATION);
         }},
        {"the board's handle as the HPI's",
         [&](SimulatedBoard& b, std::int32_t board, std::uint32_t) {
             return !b.hpiWriteSingle(static_cast<std::uint32_t>(board), &entry, BOOT_ENTRY_LOCATION);
         }},
        {"HPI close",
         [](SimulatedBoard& b, std::int32_t, std::uint32_t hpi) { return !b.hpiClose(hpi + 1); }},
        {"close", [](SimulatedBoard& b, std::int32_t board, std::uint32_t) { return !b.close(board + 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        SimulatedBoard b;
        const std::uint32_t hpi = bringUp(b, BoardSettings{});
        EXPECT_TRUE(c.withWrongHandle(b, DEFAULT_OPEN_HANDLE, hpi));
        EXPECT_FALSE(b.hasStarted());
        EXPECT_EQ(b.memory()->read(BOOT_ENTRY_LOCATION), 0);
        // Still open, the HPI too, and the DSP out of reset.
        EXPECT_TRUE(b.hpiWriteSingle(hpi, &entry, BOOT_ENTRY_LOCATION));
        EXPECT_TRUE(b.hasStarted());
        EXPECT_TRUE(b.hpiClose(hpi));
        EXPECT_TRUE(b.close(DEFAULT_OPEN_HANDLE));
    }
    // The HPI's open, on a board that has none open yet.
    SimulatedBoard b;
    const std::int32_t board = opened(b);
    EXPECT_EQ(b.hpiOpen(board + 1), 0u);
    EXPECT_NE(b.hpiOpen(board), 0u);
}

TEST(SimulatedBoard, OpenedAgainTheDspIsHeldInResetWithNothingStarted) {
    SimulatedBoard b;
    std::uint32_t hpi = bringUp(b, BoardSettings{});
    const std::uint16_t entry = 0x0500;
    ASSERT_TRUE(b.hpiWriteSingle(hpi, &entry, BOOT_ENTRY_LOCATION) && b.hpiWriteSingle(hpi, &entry, 0x200));
    ASSERT_TRUE(b.hasStarted());
    ASSERT_EQ(b.writesAfterStart(), 1u);
    ASSERT_TRUE(b.hpiClose(hpi) && b.close(DEFAULT_OPEN_HANDLE));
    std::string problem;
    ASSERT_EQ(b.open(DEFAULT_PORT, BoardSettings{}, problem), DEFAULT_OPEN_HANDLE);
    EXPECT_FALSE(b.hasStarted());
    EXPECT_EQ(b.writesAfterStart(), 0u);
    EXPECT_EQ(b.memory()->read(BOOT_ENTRY_LOCATION), 0); // memory for one run starts empty
    hpi = b.hpiOpen(DEFAULT_OPEN_HANDLE);
    ASSERT_NE(hpi, 0u);
    EXPECT_FALSE(b.hpiWriteSingle(hpi, &entry, BOOT_ENTRY_LOCATION)); // in reset
}

// The faults the board is asked to inject fail their calls and do nothing
// else: no word written, no state changed.
TEST(SimulatedDriver, AnInjectedFailureHasNoEffect) {
    SimulatedDriver driver(environmentOf(
        {{"EVMDSK54X_FAIL", "evmdsk54x_open@1,evmdsk54x_hpi_open@1,evmdsk54x_unreset_dsp@1,"
                            "evmdsk54x_hpi_write@1,evmdsk54x_reset_dsp@2,evmdsk54x_hpi_write_single@2,"
                            "evmdsk54x_hpi_close@1,evmdsk54x_close@1"}}));
    const SimulatedBoard& b = driver.board();
    std::uint16_t entry = 0x0500;
    std::int32_t one = 1;
    EXPECT_EQ(driver.evmdsk54x_open(DEFAULT_PORT, 2, 1, 1), -1);
    EXPECT_FALSE(b.isOpen());
    ASSERT_EQ(driver.evmdsk54x_open(DEFAULT_PORT, 2, 1, 1), DEFAULT_OPEN_HANDLE);
    EXPECT_EQ(driver.evmdsk54x_hpi_open(DEFAULT_OPEN_HANDLE), 0u);
    const std::uint32_t hpi = driver.evmdsk54x_hpi_open(DEFAULT_OPEN_HANDLE); // the HPI was not opened
    ASSERT_NE(hpi, 0u);
    EXPECT_EQ(driver.evmdsk54x_reset_dsp(DEFAULT_OPEN_HANDLE, 0), 1);
    EXPECT_EQ(driver.evmdsk54x_unreset_dsp(DEFAULT_OPEN_HANDLE, 0), 0);
    EXPECT_EQ(driver.evmdsk54x_hpi_write_single(hpi, &entry, BOOT_ENTRY_LOCATION, 1, 0), 0); // still in reset
    EXPECT_EQ(driver.evmdsk54x_unreset_dsp(DEFAULT_OPEN_HANDLE, 0), 1);
    EXPECT_EQ(driver.evmdsk54x_hpi_write(hpi, &entry, &one, BOOT_ENTRY_LOCATION, 0, 0), 0);
    EXPECT_EQ(b.memory()->read(BOOT_ENTRY_LOCATION), 0);
    EXPECT_FALSE(b.hasStarted());
    EXPECT_EQ(driver.evmdsk54x_hpi_write(hpi, &entry, &one, BOOT_ENTRY_LOCATION, 0, 0), 1);
    EXPECT_TRUE(b.hasStarted());
    EXPECT_EQ(driver.evmdsk54x_reset_dsp(DEFAULT_OPEN_HANDLE, 0), 0);
    EXPECT_TRUE(b.hasStarted()); // not reset
    EXPECT_EQ(driver.evmdsk54x_hpi_write_single(hpi, &entry, 0x200, 1, 0), 0);
    EXPECT_EQ(b.writesAfterStart(), 0u);
    EXPECT_EQ(b.memory()->read(0x200), 0);
    EXPECT_EQ(driver.evmdsk54x_hpi_close(hpi), 0);
    EXPECT_EQ(driver.evmdsk54x_close(DEFAULT_OPEN_HANDLE), 0);
    // Both still open: a write goes through, and each closes once.
    EXPECT_EQ(driver.evmdsk54x_hpi_write_single(hpi, &entry, 0x200, 1, 0), 1);
    EXPECT_EQ(b.writesAfterStart(), 1u);
    EXPECT_EQ(driver.evmdsk54x_hpi_close(hpi), 1);
    EXPECT_EQ(driver.evmdsk54x_close(DEFAULT_OPEN_HANDLE), 1);
    EXPECT_FALSE(b.isOpen());
}

TEST(SimulatedBoard, WritesPastTheEndOrWithBadCountsWriteNothing) {
    SimulatedBoard b;
    const std::uint32_t hpi = bringUp(b, settingsWith(0x100));
    std::vector<std::uint16_t> block(8, 0xAAAA);
    struct Case {
        std::uint32_t dest;
        std::int32_t count;
        bool ok;
    };
    for (const Case c :
         {Case{0xF8, 8, true}, Case{0xF9, 8, false}, Case{0x100, 0, true}, Case{0x101, 0, false},
          Case{0xFFFFFFFF, 2, false}, Case{0, -1, false}, Case{0, INT32_MIN, false}}) {
        std::int32_t count = c.count;
        EXPECT_EQ(b.hpiWrite(hpi, block.data(), &count, c.dest), c.ok) << c.dest << " " << c.count;
    }
    EXPECT_FALSE(b.hpiWrite(hpi, block.data(), nullptr, 0));
    EXPECT_FALSE(b.hpiWriteSingle(hpi, block.data(), 0x100));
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
    EXPECT_TRUE(b.hpiWrite(hpi, zeroInTheMiddle.data(), &count, 0x7E));
    EXPECT_TRUE(b.hpiWriteSingle(hpi, &zero, BOOT_ENTRY_LOCATION));
    EXPECT_TRUE(b.hpiWrite(hpi, entryInTheMiddle.data(), &count, 0x7C)); // up to 0x7E
    EXPECT_TRUE(b.hpiWrite(hpi, entryInTheMiddle.data(), &count, 0x80));
    // One word at 0x7E, with the entry word after it in the caller's memory.
    std::int32_t one = 1;
    EXPECT_TRUE(b.hpiWriteSingle(hpi, &entryInTheMiddle[0], 0x7E));
    EXPECT_TRUE(b.hpiWrite(hpi, &entryInTheMiddle[0], &one, 0x7E));
    EXPECT_EQ(b.memory()->read(BOOT_ENTRY_LOCATION), 0);
    EXPECT_FALSE(b.hasStarted());
    EXPECT_TRUE(b.hpiWrite(hpi, entryInTheMiddle.data(), &count, 0x7E));
    EXPECT_TRUE(b.hasStarted());
    EXPECT_EQ(b.writesAfterStart(), 0u);
    EXPECT_TRUE(b.hpiWriteSingle(hpi, &entry, BOOT_ENTRY_LOCATION));
    EXPECT_EQ(b.writesAfterStart(), 1u); // a load would have started the DSP before its last write

    // Reset stops it again; a single write starts it too.
    EXPECT_TRUE(b.resetDsp(DEFAULT_OPEN_HANDLE) && b.unresetDsp(DEFAULT_OPEN_HANDLE));
    EXPECT_FALSE(b.hasStarted());
    EXPECT_EQ(b.writesAfterStart(), 0u);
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
        EXPECT_EQ(std::filesystem::file_size(path), 0x80u);

        // A second board on the same file is refused while the first has it.
        SimulatedBoard other;
        std::string problem;
        EXPECT_EQ(other.open(DEFAULT_PORT, settingsWith(0x40, path), problem), -1);
        EXPECT_NE(problem.find("in use by another process"), std::string::npos);

        std::uint16_t words[2] = {0x1234, 0xABCD};
        std::int32_t two = 2;
        EXPECT_TRUE(b.hpiWrite(hpi, words, &two, 0x3E));
        // The write is in the file at once, before any close.
        const std::string bytes = test_support::readFile(path);
        EXPECT_EQ(bytes.substr(0x7C), std::string("\x34\x12\xCD\xAB", 4));
    }
    {
        // Closed, a board lets the file go.
        SimulatedBoard closed;
        const std::uint32_t hpi = bringUp(closed, settingsWith(0x40, path));
        ASSERT_TRUE(closed.hpiClose(hpi) && closed.close(DEFAULT_OPEN_HANDLE));
        std::string problem;
        SimulatedBoard next;
        EXPECT_EQ(next.open(DEFAULT_PORT, settingsWith(0x40, path), problem), DEFAULT_OPEN_HANDLE) << problem;
    }
    SimulatedBoard again; // the last board's process "ended" without closing
    const std::uint32_t hpi = bringUp(again, settingsWith(0x40, path));
    EXPECT_NE(hpi, 0u);
    EXPECT_EQ(again.memory()->read(0x3F), 0xABCD);
}

// A block far larger than the board's piece of a file write lands word for
// word, low byte first, across every piece's end.
TEST(SimulatedBoard, ALargeWriteReachesTheMemoryFileWhole) {
    test_support::TempDir dir;
    const std::string path = dir.file("dsp.mem");
    constexpr std::uint32_t WORDS = 0x8000;
    constexpr std::uint32_t DEST = 0x123;
    std::vector<std::uint16_t> block(20000);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<std::uint16_t>(i * 0x9E37 + 1);
    SimulatedBoard b;
    const std::uint32_t hpi = bringUp(b, settingsWith(WORDS, path));
    auto count = static_cast<std::int32_t>(block.size());
    ASSERT_TRUE(b.hpiWrite(hpi, block.data(), &count, DEST));
    const std::string bytes = test_support::readFile(path);
    ASSERT_EQ(bytes.size(), std::size_t{WORDS} * 2);
    for (std::size_t i = 0; i < std::size_t{WORDS}; ++i) {
        const bool inBlock = i >= DEST && i < DEST + block.size();
        const std::uint16_t expected = inBlock ? block[i - DEST] : 0;
        const auto low = static_cast<unsigned char>(bytes[2 * i]);
        const auto high = static_cast<unsigned char>(bytes[2 * i + 1]);
        ASSERT_EQ(low | high << 8, expected) << "word " << i;
        ASSERT_EQ(b.memory()->read(static_cast<std::uint32_t>(i)), expected) << "word " << i;
    }
}

TEST(BoardSettings, TakeTheValuesTheEnvironmentGives) {
    struct Expected {
        std::string memoryPath;
        std::uint32_t memoryWords;
        std::int32_t openHandle;
    };
    struct Case {
        std::map<std::string, std::string> environment;
        std::optional<Expected> settings; // nullopt: refused
    };
    const std::vector<Case> cases = {
        {{}, Expected{"", 65536, 1}},
        // An empty value counts as unset.
        {{{"EVMDSK54X_MEMORY_WORDS", ""}, {"EVMDSK54X_OPEN_HANDLE", ""}, {"EVMDSK54X_FAIL", ""}},
         Expected{"", 65536, 1}},
        {{{"EVMDSK54X_MEMORY", "dsp.mem"}}, Expected{"dsp.mem", 65536, 1}},
        {{{"EVMDSK54X_MEMORY_WORDS", "1"}}, Expected{"", 1, 1}},
        {{{"EVMDSK54X_MEMORY_WORDS", "8388608"}}, Expected{"", 8388608, 1}},
        {{{"EVMDSK54X_MEMORY_WORDS", "0x800000"}}, Expected{"", 0x800000, 1}},
        {{{"EVMDSK54X_MEMORY_WORDS", "0X1f"}}, Expected{"", 31, 1}},
        {{{"EVMDSK54X_MEMORY_WORDS", "0"}}, std::nullopt},
        {{{"EVMDSK54X_MEMORY_WORDS", "8388609"}}, std::nullopt},
        {{{"EVMDSK54X_MEMORY_WORDS", "12k"}}, std::nullopt},
        {{{"EVMDSK54X_MEMORY_WORDS", "-1"}}, std::nullopt},
        {{{"EVMDSK54X_OPEN_HANDLE", "0"}}, Expected{"", 65536, 0}},
        {{{"EVMDSK54X_OPEN_HANDLE", "-2"}}, Expected{"", 65536, -2}},
        {{{"EVMDSK54X_OPEN_HANDLE", "-0x10"}}, Expected{"", 65536, -16}},
        {{{"EVMDSK54X_OPEN_HANDLE", "2147483647"}}, Expected{"", 65536, INT32_MAX}},
        {{{"EVMDSK54X_OPEN_HANDLE", "-2147483648"}}, Expected{"", 65536, INT32_MIN}},
        {{{"EVMDSK54X_OPEN_HANDLE", "2147483648"}}, std::nullopt},
        {{{"EVMDSK54X_OPEN_HANDLE", "-2147483649"}}, std::nullopt},
        {{{"EVMDSK54X_OPEN_HANDLE", "-1"}}, std::nullopt},
        {{{"EVMDSK54X_OPEN_HANDLE", "--2"}}, std::nullopt},
        {{{"EVMDSK54X_FAIL", "evmdsk54x_hpi_write@"}}, std::nullopt},
        {{{"EVMDSK54X_FAIL", "open"}}, std::nullopt},
        {{{"EVMDSK54X_FAIL", ","}}, std::nullopt}, // names no function
        {{{"EVMDSK54X_FAIL", ",,,"}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.environment.empty()
                         ? "nothing set"
                         : c.environment.begin()->first + "=" + c.environment.begin()->second);
        const auto result = readBoardSettings(environmentOf(c.environment));
        const auto* settings = std::get_if<BoardSettings>(&result);
        ASSERT_EQ(settings != nullptr, c.settings.has_value());
        if (!settings)
            continue;
        EXPECT_EQ(settings->memoryPath, c.settings->memoryPath);
        EXPECT_EQ(settings->memoryWords, c.settings->memoryWords);
        EXPECT_EQ(settings->openHandle, c.settings->openHandle);
        EXPECT_FALSE(settings->faults.fails(DriverFunction::Open, 1)); // no faults asked for
    }

    // The injected faults as read from the environment.
    const auto result =
        readBoardSettings(environmentOf({{"EVMDSK54X_FAIL", "evmdsk54x_open,,evmdsk54x_hpi_write@3,"}}));
    const auto* settings = std::get_if<BoardSettings>(&result);
    ASSERT_TRUE(settings);
    EXPECT_TRUE(settings->faults.fails(DriverFunction::Open, 1));
    EXPECT_TRUE(settings->faults.fails(DriverFunction::Open, 2));
    EXPECT_FALSE(settings->faults.fails(DriverFunction::HpiWrite, 2));
    EXPECT_TRUE(settings->faults.fails(DriverFunction::HpiWrite, 3));
    EXPECT_FALSE(settings->faults.fails(DriverFunction::HpiWriteSingle, 3));
}

// Each text read by `parse` as the value beside it (nullopt: refused).
template <typename Value, typename Parse>
void expectRead(const std::vector<std::pair<std::string, std::optional<Value>>>& cases, Parse parse) {
    for (const auto& [text, value] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parse(text), value);
    }
}

TEST(SettingNumber, DecimalOrHexadecimalOfAtMostSixteenDigits) {
    expectRead<std::uint64_t>(
        {
            {"0", 0},
            {"0009", 9},
            {"065536", 65536}, // decimal, never octal
            {"010", 10},
            {"65536", 65536},
            {"9999999999999999", 9999999999999999},
            {"0x10", 16},
            {"0XaF", 0xAF},
            {"0xFFFFFFFFFFFFFFFF", 0xFFFFFFFFFFFFFFFF},
            {"0x0000000000000001", 1},
            {"", std::nullopt},
            {"0x", std::nullopt},
            {"ff", std::nullopt}, // hexadecimal only after 0x
            {"12 ", std::nullopt},
            {"1x5", std::nullopt}, // neither 1 nor 0x5
            {"00x5", std::nullopt},
            {"+1", std::nullopt},
            {"10000000000000000", std::nullopt},
            {"0x1FFFFFFFFFFFFFFFF", std::nullopt},
            {"0xG", std::nullopt},
        },
        parseSettingNumber);
    expectRead<std::int64_t>(
        {
            {"-0", 0},
            {"-0x10", -16},
            {"010", 10},
            {"-010", -10},
            {"4294967296", 4294967296},
            {"-4294967296", -4294967296},
            {"4294967297", std::nullopt},
            {"-4294967297", std::nullopt},
            {"-", std::nullopt},
            {"--1", std::nullopt},
        },
        parseSignedSettingNumber);
}

TEST(InjectedFaults, FailEveryCallOrOnlyTheNth) {
    const auto faults = InjectedFaults::parse("evmdsk54x_hpi_write@2,evmdsk54x_close");
    ASSERT_TRUE(faults);
    EXPECT_FALSE(faults->fails(DriverFunction::HpiWrite, 1));
    EXPECT_TRUE(faults->fails(DriverFunction::HpiWrite, 2));
    EXPECT_FALSE(faults->fails(DriverFunction::HpiWrite, 3));
    EXPECT_TRUE(faults->fails(DriverFunction::Close, 1));
    EXPECT_TRUE(faults->fails(DriverFunction::Close, 7));
    EXPECT_FALSE(faults->fails(DriverFunction::Open, 1));
}

} // namespace
