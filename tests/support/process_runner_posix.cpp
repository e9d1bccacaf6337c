/*
 * Starts a program through posix_spawn, holds it to its time limit and turns the way it ended into
 * one status number. start() points the child's streams at files in the scratch directory, or at
 * those the options name, and keeps the process in a heap-held State. wait() loops on ended(),
 * which reaps the child and stores the status, then passes the directory and that status to
 * resultIn(). The other members use state_ unchecked, so start() must have succeeded before them.
 */
#include "process_runner.h"

#include "temp_dir.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/pidfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

extern char** environ;

namespace test_support {

// A parent sees only the low eight bits of an exit value: 256 arrives as 0, -1 as 255.
int hostExitStatus(int value) { return value & 0xFF; }

// Matches what ended() stores for a death by signal: SIGABRT is 6, which gives 134.
int hostAbortStatus() { return 128 + SIGABRT; }

std::string hostErrorText(int posixError, unsigned long) { return std::strerror(posixError); }

int hostErrorNumber(int posixError, unsigned long) { return posixError; }

bool hostHasSpecialFiles() { return true; }

int makeFifo(const std::filesystem::path& path) { return mkfifo(path.c_str(), 0600); }

std::string toHostText(const std::string& text) { return text; }

std::string fromHostText(const std::string& text) { return text; }

void setEnvironment(const std::string& name, const std::string& value) {
    if (value.empty())
        unsetenv(name.c_str());
    else
        setenv(name.c_str(), value.c_str(), 1);
}

struct RunningProcess::State {
    pid_t pid = 0;
    int endSignal = -1; // a pidfd, readable once the program has ended; -1 where the kernel has none
    // Set once waitpid has reaped the child; from then on status is final and pid must not be
    // used.
    bool waited = false;
    int status = 0;
};

namespace {

// Splits at the first '=', so "A=b=c" gives the name A and the value "b=c"; an entry without '='
// is dropped.
std::vector<std::string> environmentWith(const std::map<std::string, std::string>& changes) {
    std::map<std::string, std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        std::string text(*entry);
        const auto eq = text.find('=');
        if (eq != std::string::npos)
            environment[text.substr(0, eq)] = text.substr(eq + 1);
    }
    runner_detail::applyChanges(environment, changes);
    std::vector<std::string> result;
    result.reserve(environment.size());
    for (const auto& [name, value] : environment)
        result.push_back(name + '=' + value);
    return result;
}

// The result points into `texts`, which must stay alive and unchanged until the spawn is over. The
// closing null is how exec finds the end of the list.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    result.reserve(texts.size() + 1);
    for (auto& text : texts)
        result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

} // namespace

void RunningProcess::start(const std::vector<std::string>& arguments, const ProcessOptions& options) {
    const auto& dir = scratch_->path();
    std::vector<std::string> envText = environmentWith(options.environment);
    std::vector<std::string> argText{program_};
    argText.insert(argText.end(), arguments.begin(), arguments.end());
    auto envp = pointers(envText);
    auto argv = pointers(argText);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const bool fifoInput = !options.standardInputFile.empty();
    const std::string input = fifoInput ? options.standardInputFile : (dir / "stdin").string();
    // Opening a FIFO only for reading would block until a writer came; Linux lets O_RDWR through
    // at once. The child then holds a write end itself, so it sees no end of file when other
    // writers leave.
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), fifoInput ? O_RDWR : O_RDONLY, 0);
    // A named output file is opened without O_CREAT, so it must exist already, and its content is
    // not truncated.
    if (options.standardOutputFile.empty())
        posix_spawn_file_actions_addopen(&actions, 1, (dir / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    else
        posix_spawn_file_actions_addopen(&actions, 1, options.standardOutputFile.c_str(), O_RDWR, 0);
    // File actions run in the order they were added. Closing here can take away the 0 and 1 just
    // opened, while 2 is opened afterwards and so stays available for errors.
    for (int descriptor : options.closedDescriptors)
        posix_spawn_file_actions_addclose(&actions, descriptor);
    posix_spawn_file_actions_addopen(&actions, 2, (dir / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // Comes after the opens, so relative stream paths still resolve against the parent's
    // directory; a relative program path resolves against the new one.
    if (!options.workingDirectory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.workingDirectory.c_str());
    auto state = std::make_unique<State>();
    const int spawned =
        posix_spawn(&state->pid, program_.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::runtime_error("cannot start " + program_ + ": " + std::strerror(spawned));
    // The child has not been waited for yet, so its number still names it even if it has already
    // ended.
    state->endSignal = pidfd_open(state->pid, 0);
    state_ = state.release();
}

RunningProcess::~RunningProcess() {
    if (!state_->waited) {
        ::kill(state_->pid, SIGKILL);
        int ignored = 0;
        waitpid(state_->pid, &ignored, 0);
    }
    if (state_->endSignal >= 0)
        ::close(state_->endSignal);
    delete state_;
}

// Once the program has been waited for, its number may be another's.
void RunningProcess::kill() { signal(SIGKILL); }

void RunningProcess::signal(int number) {
    if (!state_->waited)
        ::kill(state_->pid, number);
}

bool RunningProcess::ended() {
    if (state_->waited)
        return true;
    int waitStatus = 0;
    pid_t ended = waitpid(state_->pid, &waitStatus, WNOHANG);
    // Zero left means the time is up; a negative value means no limit. The second waitpid blocks,
    // but only until the kill takes effect, and a program that ended just before it still yields
    // its own status.
    if (ended == 0 && millisecondsLeft() == 0) {
        ::kill(state_->pid, SIGKILL);
        ended = waitpid(state_->pid, &waitStatus, 0);
    }
    if (ended == 0)
        return false;
    if (ended != state_->pid)
        throw std::runtime_error("cannot wait for " + program_);
    state_->waited = true;
    // An exit with 3 is stored as 3, a death by SIGKILL (9) as 137.
    state_->status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
    return true;
}

ProcessResult RunningProcess::wait() {
    // Woken as the program ends, or at its time limit; without a pidfd,
    // every few milliseconds.
    while (!ended()) {
        pollfd end{state_->endSignal, POLLIN, 0};
        // poll skips a negative descriptor, so without a pidfd this is a plain 5 ms sleep. A
        // negative `left` waits without limit; a huge one is capped to fit an int, and the loop
        // simply goes round again. Waking early costs just one more ended() call.
        const long long left = millisecondsLeft();
        ::poll(&end, 1, state_->endSignal < 0 ? 5 : static_cast<int>(std::min<long long>(left, 1 << 30)));
    }
    return runner_detail::resultIn(scratch_->path().string(), state_->status);
}

} // namespace test_support
