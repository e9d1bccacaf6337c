// A driver library that ends the process in the middle of a call (it calls
// exit) would leave hostload's exit status to the driver: 0, as for a
// load that completed, with the DSP never started. The guard, armed once
// at the start, turns such an end into a failure that names the call.
#pragma once

#include "driver/driver_functions.h"

namespace hostload {

// Registers the handlers for exit and quick_exit. Once only.
void armDriverExitGuard();

// The host's half: registers `handler` for quick_exit where the runtime has one.
void armForQuickExit(void (*handler)());

// Marks the driver call `function` as running for as long as it lives.
class DriverCallInProgress {
public:
    explicit DriverCallInProgress(DriverFunction function);
    ~DriverCallInProgress();
    DriverCallInProgress(const DriverCallInProgress&) = delete;
    DriverCallInProgress& operator=(const DriverCallInProgress&) = delete;
};

} // namespace hostload
