/*
 * Holds the part of running a program that does not depend on the host. The constructor puts
 * standard input into a scratch directory, notes the time and calls the host's start. resultIn
 * builds a ProcessResult from the stdout and stderr files in a directory, and runProcess starts a
 * program and waits for it in one call.
 */
#include "process_runner.h"

#include "temp_dir.h"

#include <algorithm>
#include <filesystem>

namespace test_support {

namespace runner_detail {

void applyChanges(std::map<std::string, std::string>& environment,
                  const std::map<std::string, std::string>& changes) {
    for (const auto& [name, value] : changes) {
        if (value.empty())
            environment.erase(name);
        else
            environment[name] = value;
    }
}

ProcessResult resultIn(const std::string& dir, int status) {
    ProcessResult result;
    result.status = status;
    // A program started with standard output closed has none.
    const auto output = std::filesystem::path(dir) / "stdout";
    if (std::filesystem::exists(output))
        result.output = fromHostText(readFile(output));
    result.errors = fromHostText(readFile(std::filesystem::path(dir) / "stderr"));
    return result;
}

} // namespace runner_detail

RunningProcess::RunningProcess(const std::string& program, const std::vector<std::string>& arguments,
                               const ProcessOptions& options)
    : scratch_(std::make_unique<TempDir>()), program_(program), timeLimit_(options.timeLimit) {
    writeFile(scratch_->path() / "stdin", options.standardInput);
    // Taken before start, so the time spent starting the program counts against its limit.
    started_ = std::chrono::steady_clock::now();
    start(arguments, options);
}

long long RunningProcess::millisecondsLeft() const {
    if (timeLimit_.count() <= 0)
        return -1;
    const auto left = started_ + timeLimit_ - std::chrono::steady_clock::now();
    // Rounded up, so that 0 comes only once the limit is reached: 0.3 ms left gives 1. An overrun
    // of 5 ms gives 0, not a negative number that could be taken for no limit.
    return std::max<long long>(0, std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

// Not passed through fromHostText: a text still being written may end between a CR and its LF.
std::string RunningProcess::outputSoFar() const { return readFile(scratch_->path() / "stdout"); }

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const ProcessOptions& options) {
    RunningProcess process(program, arguments, options);
    return process.wait();
}

} // namespace test_support
