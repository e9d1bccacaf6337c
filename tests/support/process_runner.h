// Runs one of the built programs the way a user or a script would: with
// arguments, text on standard input and settings in the environment, and
// gives back what it printed and its exit status.
#pragma once

#include "temp_dir.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace test_support {

struct ProcessResult {
    int status = 0;     // the exit status as the host reports it
    std::string output; // standard output, with its line ends made LF
    std::string errors; // standard error, likewise
};

struct ProcessOptions {
    std::string standardInput;
    // Added to (or, with an empty value, removed from) this process's environment.
    std::map<std::string, std::string> environment;
    std::string workingDirectory; // empty: this process's
    // POSIX only: standard input read from this file instead; a FIFO is
    // opened for reading and writing, so that the program, not its start,
    // waits for what is written into it.
    std::string standardInputFile;
    // POSIX only: standard output written into this FIFO instead, opened
    // for reading and writing, so that the program waits once the FIFO is
    // full and nobody reads it.
    std::string standardOutputFile;
    // POSIX only: the program starts with these of its descriptors 0 and 1 closed.
    std::vector<int> closedDescriptors;
    // A program still running this long after its start is killed, as
    // kill() kills it: the last guard, so that a test of a program that
    // hangs fails and ends, whatever it waits for; zero: no limit.
    std::chrono::milliseconds timeLimit{std::chrono::minutes(1)};
};

// A program started and not yet waited for.
class RunningProcess {
public:
    RunningProcess(const std::string& program, const std::vector<std::string>& arguments,
                   const ProcessOptions& options);
    ~RunningProcess();
    RunningProcess(const RunningProcess&) = delete;
    RunningProcess& operator=(const RunningProcess&) = delete;

    ProcessResult wait();
    // Whether the program has ended, without waiting for it; one past its
    // time limit is killed first.
    bool ended();
    void kill();             // at once, with no chance to clean up
    void signal(int number); // POSIX only
    std::string outputSoFar() const;

private:
    // The host's own part of starting the program: its files are in scratch_.
    void start(const std::vector<std::string>& arguments, const ProcessOptions& options);
    // What is left of the time limit, in milliseconds (0 once it has
    // passed); -1 without a limit.
    long long millisecondsLeft() const;

    std::unique_ptr<TempDir> scratch_; // the program's standard input, output and error
    std::string program_;
    std::chrono::milliseconds timeLimit_;
    std::chrono::steady_clock::time_point started_;
    struct State; // the host's handle on the process
    State* state_ = nullptr;
};

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const ProcessOptions& options = {});

// Waits until `done()` holds or `process` has ended, then asks once more:
// whether it held. Nothing else bounds the wait but the program's time
// limit, so a test fails as soon as the program has gone another way.
template <typename Condition> bool waitUntil(RunningProcess& process, Condition done) {
    while (!done()) {
        if (process.ended())
            return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Waits until `read()` gives `expected`, or a text that `expected` does not
// begin with (the output went another way), or `process` has ended; the
// text it gave last.
template <typename Read>
std::string waitForText(RunningProcess& process, const std::string& expected, Read read) {
    std::string text;
    waitUntil(process, [&] {
        text = read();
        return text == expected || !expected.starts_with(text);
    });
    return text;
}

// Shared by the hosts' runners.
namespace runner_detail {
// `environment` with `changes` applied: an empty value removes a variable.
void applyChanges(std::map<std::string, std::string>& environment,
                  const std::map<std::string, std::string>& changes);
// The result of a program that wrote its output into `dir`.
ProcessResult resultIn(const std::string& dir, int status);
} // namespace runner_detail

// The status that a program returning `value` from main leaves on this
// host: its low 8 bits on POSIX hosts, all 32 on Windows.
int hostExitStatus(int value);
// The status of a program that called abort(): SIGABRT's on POSIX, 3 (the C
// runtime's) on Windows.
int hostAbortStatus();

// What the programs print for a failed file call: the host's own text for
// `posixError` (strerror) on POSIX, for the Win32 code `windowsError` on
// Windows ("TEXT (error N)", as the system's message table gives it).
std::string hostErrorText(int posixError, unsigned long windowsError);
// The number of a failed file call as the host gives it: `posixError` (an
// errno) on POSIX, the Win32 code `windowsError` on Windows.
int hostErrorNumber(int posixError, unsigned long windowsError);

// Whether this host has FIFOs and devices under names of their own (POSIX),
// for the cases of files that are not regular files.
bool hostHasSpecialFiles();
// Makes a FIFO at `path` for this user alone: 0, or -1 as mkfifo fails.
// Only where hostHasSpecialFiles().
int makeFifo(const std::filesystem::path& path);

// Text as the host's text streams write it: LF, or CR LF on Windows.
std::string toHostText(const std::string& text);
// Back from the host's line ends to LF, strictly: on Windows every LF must
// come as CR LF and no CR may stand alone; text that breaks this is
// returned marked, so that no comparison with it can pass.
std::string fromHostText(const std::string& text);

// Sets (or, with an empty value, removes) a variable of this process's
// environment.
void setEnvironment(const std::string& name, const std::string& value);

} // namespace test_support
