#include "driver/driver_exit_guard.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace hostload {
namespace {

constexpr int EXIT_FAILED = -1;

constexpr std::size_t NO_CALL = DRIVER_FUNCTION_COUNT;

// The driver function running now (its DriverFunction), or NO_CALL.
std::atomic<std::size_t> callInProgress{NO_CALL};

void endedDuringACall() {
    const std::size_t function = callInProgress.load();
    if (function == NO_CALL)
        return; // hostload's own end: its status stands
    const std::string_view name = DRIVER_FUNCTIONS[function].name;
    // Standard output is still open: the streams are flushed and closed
    // only after this handler.
    std::printf("!! Error:\nthe driver library ended hostload during %.*s (it called exit): the load did not "
                "complete\n",
                static_cast<int>(name.size()), name.data());
    std::fflush(stdout);
    std::_Exit(EXIT_FAILED);
}

} // namespace

void armDriverExitGuard() {
    std::atexit(endedDuringACall);
    armForQuickExit(endedDuringACall);
}

DriverCallInProgress::DriverCallInProgress(DriverFunction function) {
    callInProgress.store(static_cast<std::size_t>(function));
}

DriverCallInProgress::~DriverCallInProgress() { callInProgress.store(NO_CALL); }

} // namespace hostload
