// A driver call can be the end of the process: the driver calls exit,
// which would leave hostload's exit status to it (0, as for a load that
// completed, with the DSP never started), or it aborts, or the user's
// Ctrl-C or another signal ends the run while the driver holds it. The
// guard, armed once at the start, turns an exit during a call into a
// failure that names the call, and makes every such end first write out
// what standard output still holds, so that the progress printed before it
// is there.
#pragma once

#include "driver/driver_functions.h"
#include "host/standard_output.h"

namespace hostload {

// Registers the handlers for exit and quick_exit and for the signals that
// end a run. Once only; `output` must outlive every driver call. An exit
// during a call ends the process with `failedStatus`, the run's status
// for a failure.
void armDriverExitGuard(StandardOutput& output, int failedStatus);

// Marks the driver call `function` as running for as long as it lives: the
// one place that knows whether a driver call runs. Nothing changes standard
// output's buffer meanwhile.
class DriverCallInProgress {
public:
    explicit DriverCallInProgress(DriverFunction function);
    ~DriverCallInProgress();
    DriverCallInProgress(const DriverCallInProgress&) = delete;
    DriverCallInProgress& operator=(const DriverCallInProgress&) = delete;
};

// For the host's halves (driver_exit_guard_posix.cpp, _win32.cpp):

// When a driver call runs, writes out what standard output holds, with the
// host's plain write; the process is then ending, and the call, should it
// return, waits for that end. Safe in a signal handler, and on another
// thread (Windows' console handler).
void writePendingOutputIfInACall() noexcept;
// Registers `handler` for quick_exit where the runtime has one.
void armForQuickExit(void (*handler)());
// Makes SIGINT, SIGTERM, SIGHUP and SIGABRT (on Windows a console's Ctrl-C
// and Ctrl-Break, and SIGABRT) call writePendingOutputIfInACall, then take
// their default action. A signal the run was started with ignored stays
// ignored. SIGPIPE is ignored: a write to a reader that went away fails.
void armForEndingSignals();

} // namespace hostload
