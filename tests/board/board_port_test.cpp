// The port at which the simulated board answers (EVMDSK54X_PORT): the
// setting's numbers, a board that answers there alone, two boards on two
// ports with a memory file each, and the setting read by the library from
// the environment of a hostload run.
#include "expected_boot_text.h"
#include "hostload_runner.h"
#include "port_values.h"
#include "settings/board_settings.h"
#include "simulated_board.h"
#include "simulated_driver.h"
#include "temp_dir.h"
#include "two_blocks.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace board;
using namespace test_support;

namespace {

const std::string PORT_WANTED =
    "a port's I/O base address, in hexadecimal after 0x (0x278) or in decimal without a "
    "leading zero (632), from 1 to 0xFFFF";

// The one table of port values that HOSTLOAD_PORT is held to as well.
TEST(BoardPort, TheSettingIsAPortBaseOfSixteenBitsInDecimalOrHexadecimal) {
    for (const PortValue& c : PORT_VALUES) {
        SCOPED_TRACE("EVMDSK54X_PORT=" + c.value);
        const auto result = readBoardSettings(environmentOf({{"EVMDSK54X_PORT", c.value}}));
        if (c.port) {
            const auto* settings = std::get_if<BoardSettings>(&result);
            ASSERT_TRUE(settings);
            EXPECT_EQ(settings->port, *c.port);
        } else {
            const auto* error = std::get_if<SettingError>(&result);
            ASSERT_TRUE(error);
            EXPECT_EQ(error->message,
                      "evmdsk54x: bad value \"" + c.value + "\" for EVMDSK54X_PORT: " + PORT_WANTED);
        }
    }
}

TEST(BoardPort, TheBoardAnswersAtItsPortAlone) {
    const auto noBoard = [](const char* asked, const char* answers) {
        return std::string("evmdsk54x: no board at port ") + asked +
               ": the simulated board answers at port " + answers + " (EVMDSK54X_PORT)";
    };
    struct Case {
        std::uint16_t setting;
        std::uint16_t asked;
        std::string said; // empty: the board answers
    };
    const std::vector<Case> cases = {
        {0x378, 0x378, ""},
        {0x378, 0x278, noBoard("0x278", "0x378")},
        {0x278, 0x278, ""},
        {0x278, 0x378, noBoard("0x378", "0x278")},
        {0x278, 0x279, noBoard("0x279", "0x278")},
        {0xFFFF, 0xFFFF, ""},
        {0xD010, 0x0010, noBoard("0x10", "0xd010")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.setting) + " asked at " + std::to_string(c.asked));
        SimulatedBoard b;
        BoardSettings settings;
        settings.port = c.setting;
        std::string problem;
        const std::int32_t handle = b.open(c.asked, settings, problem);
        EXPECT_EQ(problem, c.said);
        EXPECT_EQ(handle, c.said.empty() ? DEFAULT_OPEN_HANDLE : -1);
        EXPECT_EQ(b.isOpen(), c.said.empty());
        EXPECT_EQ(b.memory() != nullptr, c.said.empty());
    }
}

// Two boards, each on its own port with its own memory file, brought up
// and loaded call by call in turn: each answers at its own port alone and
// ends with its own program.
TEST(BoardPort, TwoBoardsOnTwoPortsLoadedTogetherEachKeepTheirOwnProgram) {
    TempDir dir;
    struct Board {
        std::string setting;
        std::uint16_t port;
        std::string memory;
        std::vector<std::uint16_t> program;
    };
    const std::vector<Board> boards = {
        {"0x278", 0x278, dir.file("second-port.mem"), {0x2222, 0x2278, 0x0002}},
        {"53264", 0xD010, dir.file("card.mem"), {0xD0D0, 0x1010, 0x0001, 0xFFFF}}};
    std::vector<std::unique_ptr<SimulatedDriver>> drivers;
    drivers.reserve(boards.size());
    for (const Board& b : boards)
        drivers.push_back(
            std::make_unique<SimulatedDriver>(environmentOf({{"EVMDSK54X_PORT", b.setting},
                                                             {"EVMDSK54X_MEMORY", b.memory},
                                                             {"EVMDSK54X_MEMORY_WORDS", "1024"}})));
    // Each at the other's port: no board there.
    EXPECT_EQ(drivers[0]->evmdsk54x_open(boards[1].port, 2, 1, 1), -1);
    EXPECT_EQ(drivers[1]->evmdsk54x_open(boards[0].port, 2, 1, 1), -1);

    std::vector<std::uint32_t> hpi;
    hpi.reserve(boards.size());
    for (std::size_t i = 0; i < boards.size(); ++i)
        ASSERT_EQ(drivers[i]->evmdsk54x_open(boards[i].port, 2, 1, 1), DEFAULT_OPEN_HANDLE) << i;
    for (auto& driver : drivers)
        hpi.push_back(driver->evmdsk54x_hpi_open(DEFAULT_OPEN_HANDLE));
    for (auto& driver : drivers)
        ASSERT_TRUE(driver->evmdsk54x_reset_dsp(DEFAULT_OPEN_HANDLE, 0) &&
                    driver->evmdsk54x_unreset_dsp(DEFAULT_OPEN_HANDLE, 0) &&
                    driver->evmdsk54x_flash_access(DEFAULT_OPEN_HANDLE, 0));
    std::uint16_t entry = 0x0500;
    for (std::size_t i = 0; i < boards.size(); ++i) {
        auto count = static_cast<std::int32_t>(boards[i].program.size());
        ASSERT_EQ(drivers[i]->evmdsk54x_hpi_write(hpi[i], boards[i].program.data(), &count, 0x200, 0, 0), 1);
    }
    for (std::size_t i = 0; i < boards.size(); ++i)
        ASSERT_EQ(drivers[i]->evmdsk54x_hpi_write_single(hpi[i], &entry, BOOT_ENTRY_LOCATION, 1, 0), 1);
    for (std::size_t i = 0; i < boards.size(); ++i)
        ASSERT_TRUE(drivers[i]->evmdsk54x_hpi_close(hpi[i]) &&
                    drivers[i]->evmdsk54x_close(DEFAULT_OPEN_HANDLE));

    for (const Board& b : boards) {
        SCOPED_TRACE(b.memory);
        std::vector<std::uint16_t> expected(1024, 0);
        expected[BOOT_ENTRY_LOCATION] = entry;
        std::copy(b.program.begin(), b.program.end(), expected.begin() + 0x200);
        EXPECT_EQ(firstDifference(readMemoryFile(b.memory), expected), "");
    }
}

// The library reads the setting from the environment of the program that
// loaded it, which here always asks at 0x378.
TEST(BoardPort, AHostloadRunFindsTheBoardOnlyWhereItsSettingPutsIt) {
    const std::string refusedAtOpen =
        "\n**   Initializing DSK communication channel!! Error:\nevmdsk54x_open failed";
    struct Case {
        std::string port;
        std::string said; // the board's last line on standard error; empty: the load completes
    };
    const std::vector<Case> cases = {
        {"888", ""},
        {"0x0378", ""},
        // A hexadecimal port with its x left out, refused rather than read as decimal 378.
        {"0378", "evmdsk54x: bad value \"0378\" for EVMDSK54X_PORT: " + PORT_WANTED},
        {"0x278",
         "evmdsk54x: no board at port 0x378: the simulated board answers at port 0x278 (EVMDSK54X_PORT)"},
        {"0x10378", "evmdsk54x: bad value \"0x10378\" for EVMDSK54X_PORT: " + PORT_WANTED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("EVMDSK54X_PORT=" + c.port);
        BoardDir board;
        const LoadRun run = board.load(TWO_BLOCKS, {{"EVMDSK54X_PORT", c.port}});
        if (c.said.empty()) {
            EXPECT_EQ(run.status, 0) << run.output << run.errors;
            EXPECT_EQ(board.memory()[0x86], 0x1234);
            continue;
        }
        EXPECT_EQ(run.status, hostExitStatus(-1));
        EXPECT_EQ(run.output.substr(0, refusedAtOpen.size()), refusedAtOpen);
        EXPECT_EQ(run.journal, std::vector<std::string>{"evmdsk54x_open port=0x378 2 1 1 -> -1"});
        EXPECT_TRUE(run.errors.ends_with(c.said + "\nhostload: evmdsk54x_open failed\n")) << run.errors;
        EXPECT_TRUE(board.memory().empty()); // no board was opened
    }
}

// Two boards on two ports of one PC, each found by the port hostload is told
// (HOSTLOAD_PORT) and answering at the port it is set to (EVMDSK54X_PORT),
// loaded by two runs at once: each memory file ends with its own program,
// and each journal shows its own port.
TEST(BoardPort, TwoBoardsOnTwoPortsLoadedAtOnceThroughHostloadEachEndWithTheirOwnText) {
    struct Board {
        std::string port;
        std::string journalPort;
        std::vector<std::uint16_t> words;
        BoardDir dir;
        std::unique_ptr<RunningProcess> run;
    };
    // Blocks enough for the two runs to overlap, and words unlike between them.
    const auto program = [](std::uint16_t seed) {
        std::vector<std::uint16_t> words(200000);
        for (std::size_t i = 0; i < words.size(); ++i)
            words[i] = static_cast<std::uint16_t>(i * 40503u + seed);
        return words;
    };
    Board boards[] = {{"0x278", "0x278", program(1), {}, nullptr}, {"956", "0x3bc", program(2), {}, nullptr}};
    for (Board& board : boards) {
        writeFile(board.dir.dir().path() / "boot.c", expectedSection(".text", 0x1000, 0, board.words));
        board.run = board.dir.start({"boot.c"}, {{"HOSTLOAD_PORT", board.port},
                                                 {"EVMDSK54X_PORT", board.port},
                                                 {"EVMDSK54X_MEMORY_WORDS", "0x40000"}});
    }
    for (Board& board : boards) {
        SCOPED_TRACE("port " + board.port);
        const LoadRun run = loadRunOf(board.run->wait(), board.dir.journalPath());
        EXPECT_EQ(run.status, 0) << run.output << run.errors;
        ASSERT_FALSE(run.journal.empty());
        EXPECT_EQ(run.journal.front(), "evmdsk54x_open port=" + board.journalPort + " 2 1 1 -> 1");
        const std::vector<std::uint16_t> memory = board.dir.memory();
        ASSERT_GE(memory.size(), 0x1000 + board.words.size());
        const std::vector<std::uint16_t> loaded(
            memory.begin() + 0x1000, memory.begin() + 0x1000 + static_cast<long>(board.words.size()));
        EXPECT_EQ(firstDifference(loaded, board.words), "");
        EXPECT_EQ(memory[0x7F], 0x0500);
    }
}

} // namespace
