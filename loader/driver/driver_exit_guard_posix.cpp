#include "driver/driver_exit_guard.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace hostload {
namespace {

void onEndingSignal(int number) {
    const int savedError = errno;
    writePendingOutputIfInACall();
    errno = savedError;
    // The handler was reset as it was entered (SA_RESETHAND), and the signal
    // is not blocked in it (SA_NODEFER): its default action ends the process now.
    std::raise(number);
}

} // namespace

void armForQuickExit(void (*handler)()) { std::at_quick_exit(handler); }

void armForEndingSignals() {
    // A reader that goes away (`hostload boot.c | head`) must not end a
    // load part way, with the board half brought up: the write fails
    // instead, and that is told at the end.
    std::signal(SIGPIPE, SIG_IGN);
    for (const int number : {SIGINT, SIGTERM, SIGHUP, SIGABRT}) {
        struct sigaction previous {};
        // A run started in the background, or under nohup, keeps ignoring them.
        if (::sigaction(number, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = onEndingSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND | SA_NODEFER;
        ::sigaction(number, &action, nullptr);
    }
}

} // namespace hostload
