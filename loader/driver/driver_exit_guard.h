// The driver may end the process: it calls exit (from its initialisers, a call or a thread of its own),
// which would leave the status to it (0, as for a load that completed), or it aborts, or a signal ends
// the run while it holds it. Armed before any driver is loaded and disarmed by hostload's own return,
// the guard fails every other exit of this process with a line that names the step; a signal in the
// driver's code first writes out what standard output holds.
#pragma once

#include "driver/driver_functions.h"
#include "host/standard_output.h"

namespace hostload {

class DriverExitGuard {
public:
    // Once a process; `output` outlives it. The driver's exit ends the run with `failedStatus`.
    DriverExitGuard(StandardOutput& output, int failedStatus);
    ~DriverExitGuard(); // hostload's own end
};

// Plain stores of the main thread, read by a handler as they stand when the process ends: Loading while
// the driver's initialisers may run, Calling during `function`, Called after it returned.
enum class DriverStep { None, Loading, Loaded, Calling, Called };
void markDriverStep(DriverStep step, DriverFunction function = DriverFunction::Open) noexcept;

// The host's half (driver_host_*.cpp): quick_exit where the runtime has it; SIGINT, SIGTERM, SIGHUP and
// SIGABRT (Windows: Ctrl-C, Ctrl-Break, SIGABRT) made to call writePendingOutputInTheDriversCode, then to
// take their default action (one ignored at the start stays so); SIGPIPE ignored.
unsigned long currentProcess() noexcept; // a child the driver forks is another
void armForQuickExit(void (*handler)());
void armForEndingSignals();
// When the main thread is in the driver's code, which leaves standard output's buffer alone, writes out
// what it holds. Safe in a signal handler and on another thread (Windows' console handler).
void writePendingOutputInTheDriversCode() noexcept;

} // namespace hostload
