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
    // A program still running after this long is killed, as kill() kills
    // it, so that a test of a program that hangs fails and ends; zero: no limit.
    std::chrono::milliseconds timeLimit{0};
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
    void kill();             // at once, with no chance to clean up
    void signal(int number); // POSIX only
    std::string outputSoFar() const;

private:
    // The host's own part of starting the program: its files are in scratch_.
    void start(const std::vector<std::string>& arguments, const ProcessOptions& options);

    std::unique_ptr<TempDir> scratch_; // the program's standard input, output and error
    std::string program_;
    std::chrono::milliseconds timeLimit_;
    struct State; // the host's handle on the process
    State* state_ = nullptr;
};

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const ProcessOptions& options = {});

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
