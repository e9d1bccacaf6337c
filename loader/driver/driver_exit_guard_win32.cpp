#include "driver/driver_exit_guard.h"

#include <csignal>
#include <cstdlib>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace hostload {
namespace {

// On a thread of its own, while the main thread may be in a driver call.
BOOL WINAPI onConsoleEvent(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT)
        writePendingOutputIfInACall();
    return FALSE; // the next handler's, and at last the default: the process ends
}

// The runtime has reset the handler; abort ends the process once it returns.
void onAbort(int) { writePendingOutputIfInACall(); }

} // namespace

// The older Windows runtime (msvcrt), which MinGW-w64 builds on, has no
// quick_exit for a driver to call; the newer one (UCRT) has.
void armForQuickExit([[maybe_unused]] void (*handler)()) {
#ifdef _UCRT
    std::at_quick_exit(handler);
#endif
}

void armForEndingSignals() {
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
    std::signal(SIGABRT, onAbort);
}

} // namespace hostload
