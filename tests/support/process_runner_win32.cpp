/*
 * Does the same work through the Win32 API: builds one command line and one environment block,
 * starts the program with its streams on scratch files, and waits on its process handle. The exit
 * code is not stored in State but read from the handle in wait(), after ended() has seen the
 * program finish or terminated it at its time limit. The text functions convert between "\n" and
 * the host's "\r\n". As state_ is used unchecked, start() must have succeeded first.
 */
#include "process_runner.h"

#include "temp_dir.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace test_support {

int hostExitStatus(int value) { return value; }

// The exit code the Microsoft C runtime's abort() ends with.
int hostAbortStatus() { return 3; }

std::string hostErrorText(int, unsigned long windowsError) {
    // With ALLOCATE_BUFFER the system allocates the text and stores its address here, hence the
    // cast below and the LocalFree.
    char* buffer = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        windowsError, 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
    std::string text(buffer, length);
    LocalFree(buffer);
    // System messages end in a line break, which would split the line the code is appended to. If
    // nothing but blanks is found, npos + 1 wraps to 0 and the whole text goes.
    text.erase(text.find_last_not_of("\r\n ") + 1);
    return text + " (error " + std::to_string(windowsError) + ")";
}

int hostErrorNumber(int, unsigned long windowsError) { return static_cast<int>(windowsError); }

bool hostHasSpecialFiles() { return false; }

int makeFifo(const std::filesystem::path&) { throw std::logic_error("no FIFOs on this host"); }

std::string toHostText(const std::string& text) {
    std::string host;
    for (char c : text) {
        if (c == '\n')
            host += '\r';
        host += c;
    }
    return host;
}

// Strict on purpose of comparison: "a\r\n" becomes "a\n", but a lone '\n' or a lone '\r' returns
// the whole text behind a marker, so a comparison with the expected text fails and shows why.
std::string fromHostText(const std::string& text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool lineEnd = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
        if ((text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) || (text[i] == '\r' && !lineEnd))
            return "[not the host's line ends] " + text;
        if (!lineEnd)
            plain += text[i];
    }
    return plain;
}

void setEnvironment(const std::string& name, const std::string& value) {
    _putenv_s(name.c_str(), value.c_str()); // an empty value removes it
}

struct RunningProcess::State {
    PROCESS_INFORMATION process{};
    bool waited = false;
};

namespace {

// One argument as the C runtime's command-line parser reads it back.
std::string quotedArgument(const std::string& argument) {
    // An empty argument needs quotes too, or it would vanish from the command line.
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos)
        return argument;
    std::string text = "\"";
    std::size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are special only before a quote, so they are counted until the next
        // character decides. Before a quote they are doubled and one more escapes it: one
        // backslash and a quote become three and a quote. Before anything else they stay as they
        // are.
        text.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        text += c;
    }
    text.append(backslashes * 2, '\\');
    return text + "\"";
}

std::string environmentBlock(const std::map<std::string, std::string>& changes) {
    std::map<std::string, std::string> environment;
    if (char* strings = GetEnvironmentStringsA()) {
        for (const char* entry = strings; *entry; entry += std::strlen(entry) + 1) {
            const std::string text(entry);
            // Searching from 1 keeps the per-drive entries, such as "=C:=C:\work", whose names
            // begin with '='.
            const auto eq = text.find('=', 1);
            if (eq != std::string::npos)
                environment[text.substr(0, eq)] = text.substr(eq + 1);
        }
        FreeEnvironmentStringsA(strings);
    }
    runner_detail::applyChanges(environment, changes);
    std::string block;
    for (const auto& [name, value] : environment)
        block += name + "=" + value + '\0';
    // Each entry carries its own null; this further one ends the block.
    return block + '\0';
}

// The tests' text is UTF-8; the program gets it as Windows hands a command
// line over, in UTF-16.
std::wstring wide(const std::string& utf8) {
    // MultiByteToWideChar treats a length of zero as an error.
    if (utf8.empty())
        return {};
    const auto bytes = static_cast<int>(utf8.size());
    // The first call only measures. As the byte count is given explicitly, no terminating null is
    // counted or written.
    std::wstring text(
        static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), bytes, nullptr, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), bytes, text.data(), static_cast<int>(text.size()));
    return text;
}

HANDLE inheritable(const std::filesystem::path& path, bool forWriting) {
    // TRUE makes the handle inheritable, without which the child could not use it as a standard
    // stream.
    SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, TRUE};
    HANDLE file = CreateFileW(path.wstring().c_str(), forWriting ? GENERIC_WRITE : GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, &attributes,
                              forWriting ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot open " + path.string());
    return file;
}

} // namespace

void RunningProcess::start(const std::vector<std::string>& arguments, const ProcessOptions& options) {
    const auto& dir = scratch_->path();
    HANDLE in = inheritable(dir / "stdin", false);
    HANDLE out = inheritable(dir / "stdout", true);
    HANDLE err = inheritable(dir / "stderr", true);

    std::string commandLine = quotedArgument(program_);
    for (const auto& argument : arguments)
        commandLine.append(1, ' ').append(quotedArgument(argument));
    std::wstring wideCommandLine = wide(commandLine);
    const std::wstring workingDirectory = wide(options.workingDirectory);
    std::string environment = environmentBlock(options.environment);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    auto state = std::make_unique<State>();
    // With no application name, the program is taken from the start of the command line, so its
    // quoting matters. The buffer must be writable, as CreateProcessW may alter it. Flags of 0
    // mean that the environment block is read as narrow text.
    const BOOL started = CreateProcessW(
        nullptr, wideCommandLine.data(), nullptr, nullptr, TRUE, 0, environment.data(),
        workingDirectory.empty() ? nullptr : workingDirectory.c_str(), &startup, &state->process);
    // Read before the CloseHandle calls, which could overwrite it. The child has its own copies of
    // the stream handles, so the parent's are closed whether or not it started.
    const DWORD startError = started ? 0 : GetLastError();
    CloseHandle(in);
    CloseHandle(out);
    CloseHandle(err);
    if (!started)
        throw std::runtime_error("cannot start " + program_ + ": error " + std::to_string(startError));
    state_ = state.release();
}

RunningProcess::~RunningProcess() {
    if (!state_->waited) {
        TerminateProcess(state_->process.hProcess, 1);
        // TerminateProcess only asks for the end; the wait makes sure of it.
        WaitForSingleObject(state_->process.hProcess, INFINITE);
    }
    CloseHandle(state_->process.hThread);
    CloseHandle(state_->process.hProcess);
    delete state_;
}

// Needs no check of `waited`: the open handle keeps naming this process even after its end. A
// program killed here reports status 1.
void RunningProcess::kill() { TerminateProcess(state_->process.hProcess, 1); }

void RunningProcess::signal(int) { throw std::logic_error("no signals on this host"); }

bool RunningProcess::ended() {
    const HANDLE process = state_->process.hProcess;
    if (!state_->waited && WaitForSingleObject(process, 0) == WAIT_TIMEOUT) {
        // A negative value means no time limit, so only an exact zero terminates the program.
        if (millisecondsLeft() != 0)
            return false;
        TerminateProcess(process, 1);
        WaitForSingleObject(process, INFINITE);
    }
    state_->waited = true;
    return true;
}

ProcessResult RunningProcess::wait() {
    // Woken as the program ends, or at its time limit.
    while (!ended()) {
        const long long left = millisecondsLeft();
        WaitForSingleObject(state_->process.hProcess, left < 0 ? INFINITE : static_cast<DWORD>(left));
    }
    DWORD code = 0;
    GetExitCodeProcess(state_->process.hProcess, &code);
    // Codes above the int range turn negative: 0xC0000005 becomes -1073741819.
    return runner_detail::resultIn(scratch_->path().string(), static_cast<int>(code));
}

} // namespace test_support
