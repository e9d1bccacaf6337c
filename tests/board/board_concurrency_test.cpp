// One simulated board, several hostload runs: runs that overlap on the same
// memory file, and runs killed part way through a load.
#include "boot_text/boot_text_writer.h"
#include "hostload_runner.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace test_support;

namespace {

constexpr std::uint32_t MEMORY_WORDS = 0x40000;
constexpr std::uint32_t FIRST_ADDRESS = 0x1000;
const std::map<std::string, std::string> BIG_MEMORY = {
    {"EVMDSK54X_MEMORY_WORDS", std::to_string(MEMORY_WORDS)}};

struct BigText {
    std::string text;
    std::vector<std::uint16_t> cleanMemory; // the memory after a load onto a zeroed board
};

// `blocks` blocks of `blockWords` words, full ones unless asked otherwise,
// of one section from FIRST_ADDRESS on, with words that depend on `seed`,
// as secdump writes them.
BigText bigText(std::size_t blocks, std::uint16_t seed, std::uint32_t blockWords = secdump::MAX_BLOCK_WORDS) {
    BigText result;
    result.cleanMemory.assign(MEMORY_WORDS, 0);
    std::string text;
    secdump::StringSink sink(text);
    secdump::BlockWriter writer(sink);
    std::array<std::uint16_t, secdump::MAX_BLOCK_WORDS> words{};
    writer.writeSectionLine("big");
    for (std::size_t b = 0; b < blocks; ++b) {
        const auto dest = static_cast<std::uint32_t>(FIRST_ADDRESS + b * blockWords);
        for (std::size_t i = 0; i < blockWords; ++i) {
            words[i] = static_cast<std::uint16_t>(std::size_t{seed} * 31 + b * 7 + i);
            result.cleanMemory[dest + i] = words[i];
        }
        writer.write({0, blockWords, dest, 0, words});
    }
    writer.flush();
    result.cleanMemory[0x7F] = 0x0500;
    result.text = text;
    return result;
}

// One-word blocks, so many that hostload's progress lines for them (over
// 1 MiB) fill any pipe: with its standard output in a FIFO that nobody
// reads, hostload stops part way through the load, holding the board,
// until the FIFO is read.
BigText holdingText(std::uint16_t seed) { return bigText(16000, seed, 1); }

// Starts hostload on `bootText` with its standard output in the FIFO `output`.
std::unique_ptr<RunningProcess> startHeldUp(const BoardDir& board, const std::string& bootText,
                                            const std::string& output,
                                            const std::map<std::string, std::string>& settings) {
    EXPECT_EQ(mkfifo(output.c_str(), 0600), 0);
    ProcessOptions options = board.options(settings);
    options.standardOutputFile = output;
    return std::make_unique<RunningProcess>(HOSTLOAD_EXE, std::vector<std::string>{bootText}, options);
}

// Everything the program writes into the FIFO, until it ends.
std::string readToTheEnd(const std::string& fifo) {
    // Without waiting for a writer: the program may have ended already.
    const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd >= 0)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::string text;
    char piece[65536];
    for (ssize_t got = 0; fd >= 0 && (got = ::read(fd, piece, sizeof piece)) > 0;)
        text.append(piece, static_cast<std::size_t>(got));
    if (fd >= 0)
        ::close(fd);
    return text;
}

// Polls the journal until it holds `needle` `times` times, or the run has ended.
bool waitForJournal(RunningProcess& run, const std::string& path, const std::string& needle,
                    std::size_t times = 1) {
    return waitUntil(run, [&] {
        if (!std::filesystem::exists(path))
            return false;
        const std::string journal = readFile(path);
        std::size_t found = 0;
        for (auto at = journal.find(needle); at != std::string::npos; at = journal.find(needle, at + 1))
            ++found;
        return found >= times;
    });
}

TEST(BoardConcurrency, ASecondRunIsRefusedWhileTheFirstHasTheBoard) {
    BoardDir board;
    const BigText first = holdingText(1);
    const BigText second = bigText(3, 2);
    writeFile(board.dir().path() / "first.c", first.text);
    writeFile(board.dir().path() / "second.c", second.text);

    // The first run holds the board while it waits for its output to be read.
    auto settings = BIG_MEMORY;
    settings["EVMDSK54X_TRACE"] = board.dir().file("first.journal");
    const std::string output = board.dir().file("first.out");
    auto running = startHeldUp(board, "first.c", output, settings);
    ASSERT_TRUE(waitForJournal(*running, board.dir().file("first.journal"), "evmdsk54x_flash_access"));

    settings["EVMDSK54X_TRACE"] = board.dir().file("second.journal");
    const LoadRun refused = loadRunOf(runProcess(HOSTLOAD_EXE, {"second.c"}, board.options(settings)),
                                      board.dir().file("second.journal"));
    EXPECT_EQ(refused.output, OPEN_FAILED);
    EXPECT_EQ(refused.status, hostExitStatus(-1));
    EXPECT_NE(refused.errors.find("in use by another process"), std::string::npos);
    EXPECT_EQ(refused.journal, std::vector<std::string>{"evmdsk54x_open port=0x378 2 1 1 -> -1"});

    const std::string firstOutput = readToTheEnd(output);
    const ProcessResult loaded = running->wait();
    EXPECT_EQ(loaded.status, 0) << firstOutput.substr(firstOutput.size() -
                                                      std::min<std::size_t>(firstOutput.size(), 400));
    EXPECT_EQ(firstOutput.substr(firstOutput.size() - std::min(firstOutput.size(), ENTRY_AND_CLOSE.size())),
              ENTRY_AND_CLOSE);
    EXPECT_EQ(firstDifference(board.memory(), first.cleanMemory), "");
}

TEST(BoardConcurrency, RunsStartedTogetherLeaveOneCleanLoad) {
    BoardDir board;
    const BigText a = bigText(60, 3);
    const BigText b = bigText(60, 4); // the same addresses, other words
    writeFile(board.dir().path() / "a.c", a.text);
    writeFile(board.dir().path() / "b.c", b.text);
    for (int attempt = 0; attempt < 3; ++attempt) {
        SCOPED_TRACE(attempt);
        std::filesystem::remove(board.memoryPath());
        auto settingsA = BIG_MEMORY;
        settingsA["EVMDSK54X_TRACE"] = board.dir().file("a.journal");
        auto settingsB = BIG_MEMORY;
        settingsB["EVMDSK54X_TRACE"] = board.dir().file("b.journal");
        auto runA = board.start({"a.c"}, settingsA);
        auto runB = board.start({"b.c"}, settingsB);
        const ProcessResult resultA = runA->wait();
        const ProcessResult resultB = runB->wait();
        for (const ProcessResult* result : {&resultA, &resultB}) {
            EXPECT_TRUE(result->status == 0 ||
                        (result->status == hostExitStatus(-1) && result->output == OPEN_FAILED))
                << result->output;
        }
        EXPECT_TRUE(resultA.status == 0 || resultB.status == 0);
        const auto memory = board.memory();
        EXPECT_TRUE(memory == a.cleanMemory || memory == b.cleanMemory)
            << "a mixture of two loads: against the first, " << firstDifference(memory, a.cleanMemory)
            << "; against the second, " << firstDifference(memory, b.cleanMemory);
    }
}

TEST(InterruptedLoad, AKilledRunNeverStartsTheDspAndTheNextLoadOverwritesAll) {
    BoardDir board;
    constexpr std::size_t BLOCKS = 40;
    const BigText text = bigText(BLOCKS, 5);
    writeFile(board.dir().path() / "whole.c", text.text);

    // Killed after three blocks at least have been written, while it waits
    // for its output to be read.
    const BigText small = holdingText(6);
    writeFile(board.dir().path() / "small.c", small.text);
    auto running = startHeldUp(board, "small.c", board.dir().file("small.out"), BIG_MEMORY);
    ASSERT_TRUE(waitForJournal(*running, board.journalPath(), "evmdsk54x_hpi_write ", 3));
    running->kill();
    running->wait();
    auto memory = board.memory();
    EXPECT_EQ(memory[0x7F], 0);
    EXPECT_EQ(memory[FIRST_ADDRESS + 2], small.cleanMemory[FIRST_ADDRESS + 2]);
    EXPECT_EQ(board.run({"small.c"}, BIG_MEMORY).status, 0);
    EXPECT_EQ(firstDifference(board.memory(), small.cleanMemory), "");

    // Killed at random points of a whole load: once the journal, fresh for
    // each run, holds a call picked at random of those the load makes.
    const std::size_t loadCalls = BOARD_UP_CALLS.size() + BLOCKS + ENTRY_AND_CLOSE_CALLS.size();
    std::mt19937 random(20261222);
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::filesystem::remove(board.memoryPath());
        std::filesystem::remove(board.journalPath());
        const std::size_t calls = std::uniform_int_distribution<std::size_t>(1, loadCalls)(random);
        SCOPED_TRACE("killed after " + std::to_string(calls) + " calls");
        auto victim = board.start({"whole.c"}, BIG_MEMORY);
        ASSERT_TRUE(waitForJournal(*victim, board.journalPath(), "\n", calls));
        victim->kill();
        victim->wait();
        memory = board.memory();
        if (!memory.empty() && memory[0x7F] != 0) {
            EXPECT_EQ(firstDifference(memory, text.cleanMemory), "") << "started on a partial load";
        }
        EXPECT_EQ(board.run({"whole.c"}, BIG_MEMORY).status, 0);
        EXPECT_EQ(firstDifference(board.memory(), text.cleanMemory), "");
    }
}

} // namespace
