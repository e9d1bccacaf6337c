/*
 * Turns each driver call into a call on the simulated board and journals its arguments and result.
 * Apart from an open refused for its settings or its journal, the calls go through call(), which
 * numbers them per function, lets an injected fault replace the board's answer, and records the
 * outcome. An open comes first in practice, since it loads the faults that it and the later calls
 * are checked against. The call counts are shared across opens and are not reset here.
 */
#include "simulated_driver.h"

#include "shown_number.h"

#include <cstdio>
#include <utility>

namespace board {
namespace {

// The board answers with bool; the driver's callers get 1 for success and 0 for failure.
std::int32_t asResult(bool success) { return success ? 1 : 0; }

// The library has no output of its own; what the user must hear about the
// board's settings or its memory file goes to standard error.
void tellUser(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

} // namespace

// The journal's path must come from the member, as the parameter has been moved from by then. This
// relies on environment_ being declared before journal_, because members are initialized in
// declaration order.
SimulatedDriver::SimulatedDriver(Environment environment)
    : environment_(std::move(environment)), journal_(tracePath(environment_)) {}

// Counts the call, fails it when EVMDSK54X_FAIL says so, and journals it
// as "name arguments -> result", marking the call that started the DSP.
template <typename Result, typename Body>
Result SimulatedDriver::call(DriverFunction function, Result failure, const std::string& arguments,
                             Body body) {
    // Incremented before use, so the first call of a function is number 1. Injected failures count
    // too.
    const std::uint64_t callNumber = ++calls_[static_cast<std::size_t>(function)];
    const bool injected = faults_.fails(function, callNumber);
    // Taken before the body runs: without it, every later call while the DSP stays started would
    // be marked as the one that started it.
    const bool startedBefore = board_.hasStarted();
    // An injected failure skips the body, so the board's state stays as it was.
    const Result result = injected ? failure : body();
    journal_.record(std::string(nameOf(function)) + " " + arguments + " -> " + std::to_string(result) +
                    (injected ? " (injected)" : "") +
                    (board_.hasStarted() && !startedBefore ? " (DSP started)" : ""));
    return result;
}

std::int32_t SimulatedDriver::evmdsk54x_open(std::uint16_t port, std::int32_t setting1, std::int32_t setting2,
                                             std::int32_t constant) {
    const std::string arguments = "port=" + hex(port) + " " + std::to_string(setting1) + " " +
                                  std::to_string(setting2) + " " + std::to_string(constant);
    // Holds either the settings or a SettingError; a settings error is reported in preference to a
    // journal problem.
    auto settings = readBoardSettings(environment_);
    std::string problem;
    if (auto* error = std::get_if<SettingError>(&settings))
        problem = error->message;
    else if (!journal_.usable())
        problem = "evmdsk54x: cannot append to the journal " + journal_.path() +
                  " named by EVMDSK54X_TRACE: " + journal_.problem();
    // This path bypasses call(), so it counts and journals for itself. After one such refusal, the
    // next open is number 2. The faults from an earlier good open stay in place.
    if (!problem.empty()) {
        // Bad settings fail the open whatever EVMDSK54X_FAIL says.
        ++calls_[static_cast<std::size_t>(DriverFunction::Open)];
        tellUser(problem);
        journal_.record(std::string(nameOf(DriverFunction::Open)) + " " + arguments + " -> -1");
        return -1;
    }
    const auto& good = std::get<BoardSettings>(settings);
    // Must precede call(), which consults faults_: the new settings' faults already apply to this
    // open.
    faults_ = good.faults;
    return call(DriverFunction::Open, std::int32_t{-1}, arguments, [&] {
        // Can stay empty although the handle is -1; the failure then shows only in the journal.
        std::string unavailable;
        const std::int32_t handle = board_.open(port, good, unavailable);
        if (!unavailable.empty())
            tellUser(unavailable);
        return handle;
    });
}

// Fails with 0 rather than -1, as handles here are unsigned and the board's are nonzero.
std::uint32_t SimulatedDriver::evmdsk54x_hpi_open(std::int32_t board) {
    return call(DriverFunction::HpiOpen, std::uint32_t{0}, "board=" + std::to_string(board),
                [&] { return board_.hpiOpen(board); });
}

// The constant is only journaled; the board gets just the handle.
std::int32_t SimulatedDriver::evmdsk54x_reset_dsp(std::int32_t board, std::int32_t constant) {
    return call(DriverFunction::ResetDsp, std::int32_t{0},
                "board=" + std::to_string(board) + " " + std::to_string(constant),
                [&] { return asResult(board_.resetDsp(board)); });
}

std::int32_t SimulatedDriver::evmdsk54x_unreset_dsp(std::int32_t board, std::int32_t constant) {
    return call(DriverFunction::UnresetDsp, std::int32_t{0},
                "board=" + std::to_string(board) + " " + std::to_string(constant),
                [&] { return asResult(board_.unresetDsp(board)); });
}

std::int32_t SimulatedDriver::evmdsk54x_flash_access(std::int32_t board, std::int32_t enable) {
    return call(DriverFunction::FlashAccess, std::int32_t{0},
                "board=" + std::to_string(board) + " " + std::to_string(enable),
                [&] { return asResult(board_.flashAccess(board)); });
}

std::int32_t SimulatedDriver::evmdsk54x_hpi_write(std::uint32_t hpi, const std::uint16_t* words,
                                                  std::int32_t* count, std::uint32_t destination,
                                                  std::int32_t constant1, std::int32_t constant2) {
    // Read before the fault check, so a count that isn't null must be readable even when the call
    // is made to fail.
    const std::string shownCount = count ? std::to_string(*count) : std::string("null");
    return call(DriverFunction::HpiWrite, std::int32_t{0},
                "hpi=" + std::to_string(hpi) + " count=" + shownCount + " dest=" + hex(destination) + " " +
                    std::to_string(constant1) + " " + std::to_string(constant2),
                [&] { return asResult(board_.hpiWrite(hpi, words, count, destination)); });
}

std::int32_t SimulatedDriver::evmdsk54x_hpi_write_single(std::uint32_t hpi, const std::uint16_t* word,
                                                         std::uint32_t location, std::int32_t constant1,
                                                         std::int32_t constant2) {
    const std::string shownValue = word ? hex(*word) : std::string("null");
    return call(DriverFunction::HpiWriteSingle, std::int32_t{0},
                "hpi=" + std::to_string(hpi) + " value=" + shownValue + " location=" + hex(location) + " " +
                    std::to_string(constant1) + " " + std::to_string(constant2),
                [&] { return asResult(board_.hpiWriteSingle(hpi, word, location)); });
}

std::int32_t SimulatedDriver::evmdsk54x_hpi_close(std::uint32_t hpi) {
    return call(DriverFunction::HpiClose, std::int32_t{0}, "hpi=" + std::to_string(hpi),
                [&] { return asResult(board_.hpiClose(hpi)); });
}

// Closing clears neither the faults nor the counts, so calls made after it are still numbered and
// can still be failed by injection.
std::int32_t SimulatedDriver::evmdsk54x_close(std::int32_t board) {
    return call(DriverFunction::Close, std::int32_t{0}, "board=" + std::to_string(board),
                [&] { return asResult(board_.close(board)); });
}

} // namespace board
