#include "driver/driver_exit_guard.h"

#include "host/file_calls.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace hostload {
namespace {

StandardOutput* guardedOutput = nullptr;
unsigned long guardedProcess = 0;
int failedStatusOfTheRun = -1;
// hostload's own end, or a signal's, whose default on Windows runs the exit handlers.
bool notTheDriversExit = false;
volatile DriverStep currentStep = DriverStep::None; // volatile: a signal handler reads them
volatile DriverFunction currentFunction = DriverFunction::Open;

// Any other exit is the driver's, whose status would pass for hostload's: the run fails. A child the
// driver forked ends as it likes.
void endedByTheDriver() {
    if (notTheDriversExit || currentProcess() != guardedProcess)
        return;
    const DriverStep step = currentStep;
    constexpr const char* WORDS[] = {"before it was loaded", "while hostload loaded it",
                                     "after it was loaded", "during ", "between calls, after "};
    std::string words = WORDS[static_cast<std::size_t>(step)];
    if (step == DriverStep::Calling || step == DriverStep::Called)
        words.append(nameOf(currentFunction)).append(step == DriverStep::Called ? " returned" : "");
    const std::string failure =
        "the driver library ended hostload " + words + " (it called exit): the load did not complete\n";
    guardedOutput->writePendingNow("!! Error:\n" + failure);
    std::fprintf(stderr, "hostload: %s", failure.c_str());
    if (const int error = guardedOutput->error())
        std::fprintf(stderr, "hostload: cannot write to standard output: %s\n", errorText(error).c_str());
    std::_Exit(failedStatusOfTheRun);
}

} // namespace

DriverExitGuard::DriverExitGuard(StandardOutput& output, int failedStatus) {
    guardedOutput = &output;
    failedStatusOfTheRun = failedStatus;
    guardedProcess = currentProcess();
    std::atexit(endedByTheDriver);
    armForQuickExit(endedByTheDriver);
    armForEndingSignals();
}

DriverExitGuard::~DriverExitGuard() { notTheDriversExit = true; }

void markDriverStep(DriverStep step, DriverFunction function) noexcept {
    currentFunction = function;
    currentStep = step;
}

void writePendingOutputInTheDriversCode() noexcept {
    notTheDriversExit = true;
    if (currentStep == DriverStep::Loading || currentStep == DriverStep::Calling)
        guardedOutput->writePendingNow();
}

} // namespace hostload
