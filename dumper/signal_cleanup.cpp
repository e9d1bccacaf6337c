#include "signal_cleanup.h"

#include <csignal>
#include <cstring>
#ifdef _WIN32
#include "host_file.h"

#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace secdump {
namespace {

volatile std::sig_atomic_t removalPending = 0;
volatile std::sig_atomic_t emptyingPending = 0;
int emptyingDescriptor = -1;

#ifdef _WIN32
wchar_t removalPath[32768]; // the longest path Windows has

void removeFile() { ::_wunlink(removalPath); }
void emptyFile() { ::_chsize(emptyingDescriptor, 0); }

extern "C" void cleanUpAndEnd(int signal) {
    if (emptyingPending)
        emptyFile();
    if (removalPending)
        removeFile();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}
#else
int removalDirectory = -1;
char removalName[256]; // a file name, which is at most 255 bytes

extern "C" void cleanUpAndEnd(int signal) {
    if (emptyingPending) {
        [[maybe_unused]] const int failed = ::ftruncate(emptyingDescriptor, 0); // the run ends either way
    }
    if (removalPending)
        ::unlinkat(removalDirectory, removalName, 0);
    // The handler was for once only: raised again, the signal takes its
    // default action as soon as this returns.
    ::raise(signal);
}

void catchOnce(int signal) {
    struct sigaction action {};
    if (::sigaction(signal, nullptr, &action) != 0 || action.sa_handler == SIG_IGN)
        return;
    action.sa_handler = cleanUpAndEnd;
    action.sa_flags = SA_RESETHAND;
    sigfillset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
}
#endif

} // namespace

void catchEndingSignals() {
#ifdef _WIN32
    for (int signal : {SIGINT, SIGTERM, SIGBREAK})
        if (std::signal(signal, cleanUpAndEnd) == SIG_IGN)
            std::signal(signal, SIG_IGN);
#else
    constexpr int ENDING_SIGNALS[] = {
        SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE,  SIGUSR1,
        SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGVTALRM, SIGPROF, SIGXCPU, SIGSYS,
#ifdef SIGSTKFLT
        SIGSTKFLT,
#endif
#ifdef SIGPOLL // where it is SIGIO, which elsewhere is ignored by default
        SIGPOLL,
#endif
#ifdef SIGPWR
        SIGPWR,
#endif
#ifdef SIGEMT
        SIGEMT,
#endif
    };
    for (int signal : ENDING_SIGNALS)
        catchOnce(signal);
#ifdef SIGRTMIN
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        catchOnce(signal);
#endif
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

#ifdef _WIN32
void removeOnSignal(const std::string& path) {
    const std::wstring wide = wideText(path);
    if (wide.size() >= sizeof removalPath / sizeof removalPath[0])
        return; // such a path cannot be made anyway
    removalPending = 0;
    std::memcpy(removalPath, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
    removalPending = 1;
}
#else
void removeOnSignal(int directory, const std::string& name) {
    if (name.size() >= sizeof removalName)
        return; // such a name cannot be made anyway
    removalPending = 0;
    removalDirectory = directory;
    std::memcpy(removalName, name.c_str(), name.size() + 1);
    removalPending = 1;
}
#endif

void forgetRemoval() { removalPending = 0; }

void emptyOnSignal(int descriptor) {
    emptyingPending = 0;
    emptyingDescriptor = descriptor;
    emptyingPending = 1;
}

void forgetEmptying() { emptyingPending = 0; }

} // namespace secdump
