#include "driver/driver_exit_guard.h"

#include "host/file_calls.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace hostload {
namespace {

constexpr std::size_t NO_CALL = DRIVER_FUNCTION_COUNT;
// The process ends during a call: what standard output held is being
// written, or was.
constexpr std::size_t ENDING = DRIVER_FUNCTION_COUNT + 1;

// The driver function running now (its DriverFunction), NO_CALL or ENDING.
std::atomic<std::size_t> callInProgress{NO_CALL};
static_assert(std::atomic<std::size_t>::is_always_lock_free, "read in signal handlers");

StandardOutput* guardedOutput = nullptr;
int failedStatusOfTheRun = -1;

// The running call, taken over by whoever ends the process; NO_CALL when
// none runs, or another has taken it.
std::size_t takeOverTheCall() noexcept {
    std::size_t running = callInProgress.load();
    while (running != NO_CALL && running != ENDING)
        if (callInProgress.compare_exchange_weak(running, ENDING))
            return running;
    return NO_CALL;
}

void endedDuringACall() {
    const std::size_t function = takeOverTheCall();
    if (function == NO_CALL)
        return; // hostload's own end: its status stands
    const std::string failure = "the driver library ended hostload during " +
                                std::string(DRIVER_FUNCTIONS[function].name) +
                                " (it called exit): the load did not complete\n";
    guardedOutput->writePendingNow("!! Error:\n" + failure);
    std::fprintf(stderr, "hostload: %s", failure.c_str());
    if (const int error = guardedOutput->error())
        std::fprintf(stderr, "hostload: cannot write to standard output: %s\n", errorText(error).c_str());
    std::_Exit(failedStatusOfTheRun);
}

} // namespace

void armDriverExitGuard(StandardOutput& output, int failedStatus) {
    guardedOutput = &output;
    failedStatusOfTheRun = failedStatus;
    std::atexit(endedDuringACall);
    armForQuickExit(endedDuringACall);
    armForEndingSignals();
}

void writePendingOutputIfInACall() noexcept {
    if (takeOverTheCall() != NO_CALL)
        guardedOutput->writePendingNow();
}

DriverCallInProgress::DriverCallInProgress(DriverFunction function) {
    callInProgress.store(static_cast<std::size_t>(function));
}

DriverCallInProgress::~DriverCallInProgress() {
    std::size_t running = callInProgress.load();
    while (running != ENDING && !callInProgress.compare_exchange_weak(running, NO_CALL)) {
    }
    // A handler that took the call over writes out standard output on
    // another thread, and the process ends when it is done: nothing may
    // change the buffer until then.
    if (running == ENDING)
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(1));
}

} // namespace hostload
