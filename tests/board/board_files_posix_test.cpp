// The simulated board's host file calls where POSIX gives them a way to go
// wrong: writes that signals interrupt or a file-size limit refuses, a
// status that cannot be read, and a program started without its standard
// descriptors.
#include "expected_boot_text.h"
#include "failing_calls.h"
#include "host/board_files.h"
#include "hostload_runner.h"
#include "interrupting_signals.h"
#include "simulated_driver.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

using namespace board;
using test_support::BoardDir;
using test_support::LoadRun;

namespace {

// Two words at 0x800, byte 0x1000 of a memory file of 0x1000 words on.
const std::vector<std::uint16_t> HIGH_WORDS = {0x1234, 0x5678};
const std::string HIGH_TEXT = test_support::expectedSection(".text", 0x800, 0, HIGH_WORDS);

// The board's one loop for the host's writes and reads goes on after a
// write that a signal cut short or interrupted before it began: every byte
// arrives, once, in order. (A pipe is written in part; a file on a local
// disk never is.)
TEST(BoardFiles, AWriteInterruptedAgainAndAgainArrivesWhole) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::string bytes(4 << 20, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 4096);
    std::string arrived;
    std::thread reader([&] {
        test_support::InterruptingSignals::Blocked blocked;
        char piece[4096];
        for (ssize_t got; (got = ::read(ends[0], piece, sizeof piece)) > 0;)
            arrived.append(piece, static_cast<std::size_t>(got));
    });
    bool written = false;
    {
        test_support::InterruptingSignals signals;
        written = appendAll(ends[1], bytes);
    }
    ::close(ends[1]);
    reader.join();
    ::close(ends[0]);
    EXPECT_TRUE(written);
    EXPECT_TRUE(arrived == bytes) << arrived.size() << " bytes of " << bytes.size();
}

// Closes one standard descriptor for as long as it lives, as in a program
// started without it, and puts it back.
class ClosedDescriptor {
public:
    explicit ClosedDescriptor(int descriptor)
        : descriptor_(descriptor), saved_(::fcntl(descriptor, F_DUPFD_CLOEXEC, 10)) {
        ::close(descriptor_);
    }
    ~ClosedDescriptor() {
        ::dup2(saved_, descriptor_);
        ::close(saved_);
    }
    ClosedDescriptor(const ClosedDescriptor&) = delete;
    ClosedDescriptor& operator=(const ClosedDescriptor&) = delete;

    bool stillClosed() const { return ::fcntl(descriptor_, F_GETFD) == -1; }

private:
    int descriptor_;
    int saved_;
};

// The board's memory file and journal, opened by a program that lacks a
// standard descriptor, never take its place: the program's input would be
// the DSP's memory, its output would be written into it. They are written
// as they would be otherwise.
TEST(BoardFiles, AProgramWithoutAStandardDescriptorKeepsItFree) {
    for (const int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        SCOPED_TRACE("descriptor " + std::to_string(descriptor) + " closed");
        test_support::TempDir dir;
        const std::uint16_t entry = 0x0500;
        bool free = false;
        std::int32_t opened = -1;
        std::int32_t written = 0;
        {
            const ClosedDescriptor closed(descriptor);
            SimulatedDriver driver(environmentOf({{"EVMDSK54X_MEMORY", dir.file("dsp.mem")},
                                                  {"EVMDSK54X_MEMORY_WORDS", "0x100"},
                                                  {"EVMDSK54X_TRACE", dir.file("journal.txt")}}));
            opened = driver.evmdsk54x_open(DEFAULT_PORT, 2, 1, 1);
            const std::uint32_t hpi = driver.evmdsk54x_hpi_open(opened);
            driver.evmdsk54x_unreset_dsp(opened, 0);
            written = driver.evmdsk54x_hpi_write_single(hpi, &entry, BOOT_ENTRY_LOCATION, 1, 0);
            free = closed.stillClosed();
        } // the board goes with its driver, its files closed
        EXPECT_EQ(opened, DEFAULT_OPEN_HANDLE);
        EXPECT_EQ(written, 1);
        EXPECT_TRUE(free);
        std::string memory(0x200, '\0');
        memory[0xFF] = 0x05; // 0x0500 at 0x7F, low byte first
        EXPECT_TRUE(test_support::readFile(dir.file("dsp.mem")) == memory);
        EXPECT_TRUE(test_support::readFile(dir.file("journal.txt"))
                        .starts_with("evmdsk54x_open port=0x378 2 1 1 -> 1\n"));
    }
}

// A file-size limit (`ulimit -f`) below the byte a write starts at, for as
// long as it lives, with SIGXFSZ ignored, as a shell that sets the limit
// may leave it; the programs started meanwhile inherit both.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) : ignoredBefore_(std::signal(SIGXFSZ, SIG_IGN)) {
        ::getrlimit(RLIMIT_FSIZE, &before_);
        rlimit limited = before_;
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, ignoredBefore_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit before_{};
    void (*ignoredBefore_)(int);
};

// A memory file that takes no more words: the board says that the write
// failed, and the load fails there, never starting the DSP on the zeros
// the file still holds.
TEST(BoardFiles, AWriteTheMemoryFileCannotTakeFailsTheLoad) {
    BoardDir board;
    test_support::writeFile(board.memoryPath(), std::string(0x2000, '\0')); // sized before the limit
    LoadRun run;
    {
        const FileSizeLimit limit(0x1000);
        run = board.load(HIGH_TEXT, {{"EVMDSK54X_MEMORY_WORDS", "0x1000"}});
    }
    EXPECT_EQ(run.status, test_support::hostExitStatus(-1));
    EXPECT_TRUE(run.output.ends_with("Destination Address: 0x800\n\n -- failed")) << run.output;
    ASSERT_FALSE(run.journal.empty());
    EXPECT_EQ(run.journal.back(), "evmdsk54x_hpi_write hpi=18512 count=2 dest=0x800 0 0 -> 0");
    const std::vector<std::uint16_t> memory = board.memory();
    ASSERT_EQ(memory.size(), 0x1000u);
    EXPECT_EQ(memory[0x7F], 0); // not started
}

// A memory file whose size cannot be read is refused: taken for an empty
// one, a memory that a board of another size wrote would be resized.
TEST(BoardFiles, AMemoryFileWhoseSizeCannotBeReadIsRefused) {
    BoardDir board;
    const std::string older(0x200, '\x5A'); // 0x100 words, of another board
    test_support::writeFile(board.memoryPath(), older);
    test_support::ProcessOptions options = board.options({{"EVMDSK54X_MEMORY_WORDS", "0x1000"}});
    // The open's own look at the file goes through; the size's fails.
    test_support::failCall(options, {"fstat", EIO, "dsp.mem", -1, 1});
    test_support::writeFile(board.dir().path() / "boot.c", HIGH_TEXT);
    const LoadRun run = board.run({"boot.c"}, options);
    EXPECT_EQ(run.status, test_support::hostExitStatus(-1));
    EXPECT_EQ(run.journal, std::vector<std::string>{"evmdsk54x_open port=0x378 2 1 1 -> -1"});
    // The board's reason, then hostload's line for the step that failed.
    const std::vector<std::string> said = test_support::lines(run.errors);
    ASSERT_GE(said.size(), 2U) << run.errors;
    EXPECT_EQ(said[said.size() - 2], "evmdsk54x: cannot use the memory file " + board.memoryPath() +
                                         " named by EVMDSK54X_MEMORY: its size cannot be read");
    EXPECT_EQ(said.back(), "hostload: evmdsk54x_open failed");
    EXPECT_EQ(test_support::readFile(board.memoryPath()), older);
}

} // namespace
