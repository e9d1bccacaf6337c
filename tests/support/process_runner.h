// Runs one of the built programs the way a user or a script would: with
// arguments, text on standard input and settings in the environment, and
// gives back what it printed and its exit status.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace test_support {

struct ProcessResult {
    int status = 0;       // the exit status as the host reports it
    std::string output;   // standard output, byte for byte
    std::string errors;   // standard error
};

struct ProcessOptions {
    std::string standardInput;
    // Added to (or, with an empty value, removed from) this process's environment.
    std::map<std::string, std::string> environment;
    std::string workingDirectory; // empty: this process's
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
    void kill(); // at once, with no chance to clean up

private:
    struct State;
    State* state_;
};

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const ProcessOptions& options = {});

// The status that a program returning `value` from main leaves on this host.
int hostExitStatus(int value);

} // namespace test_support
