#include "driver/library_driver.h"

#include "driver/driver_call.h"
#include "driver/driver_exit_guard.h"
#include "driver/evmdsk54x.h"
#include "host/file_calls.h"
#include "host/shown_path.h"

#include <cstdio>
#include <exception>
#include <type_traits>

namespace hostload {
namespace {

// Progress waits in its buffer for at most this long before a block write...
constexpr auto FLUSH_INTERVAL = std::chrono::milliseconds(100);
// ...and not at all after a call that took this long: for a board that
// takes its time, a write of the progress is nothing beside a call.
constexpr auto SLOW_CALL = std::chrono::milliseconds(10);

} // namespace

LibraryDriver::LibraryDriver(BoundLibrary bound, std::ostream& progress)
    : bound_(std::move(bound)), progress_(progress), lastFlush_(Clock::now()) {}

// Before each step of bringing the board up or closing it, and before the
// entry write, which are few and where a driver may keep the user waiting;
// before a block write only when the progress has waited long enough, or
// the board is slow, so that a fast load makes no write a block.
void LibraryDriver::flushBefore(DriverFunction function) {
    const Clock::time_point now = Clock::now();
    if (function != DriverFunction::HpiWrite || now - lastFlush_ >= FLUSH_INTERVAL ||
        lastCallTook_ >= SLOW_CALL) {
        progress_.flush();
        lastFlush_ = now;
    }
}

// A driver that prints through the C runtime's standard output: what
// hostload printed before the call goes out first, then the driver's.
void LibraryDriver::keepTheDriversOwnOutputInOrder() {
    if (!cStandardOutputHoldsBytes())
        return;
    progress_.flush();
    std::fflush(stdout);
    lastFlush_ = Clock::now();
}

// `Function` is the function's type as the library's header declares it.
// An exception the driver lets out fails the call, with the function's
// failure value (-1 for the open, 0 for the rest), and is kept for main
// to tell: nothing the driver throws may end hostload unsaid.
template <typename Function, typename... Arguments>
auto LibraryDriver::call(DriverFunction function, Arguments... arguments) {
    using Result = std::invoke_result_t<Function, Arguments...>;
    flushBefore(function);
    Result result = function == DriverFunction::Open ? static_cast<Result>(-1) : Result{0};
    const Clock::time_point start = Clock::now();
    try {
        const DriverCallInProgress running(function);
        result =
            callDriverFunction<Function>(bound_.functions[static_cast<std::size_t>(function)], arguments...);
    } catch (const std::exception& thrown) {
        escaped_ = EscapedException{function, shownPath(thrown.what())};
    } catch (...) {
        escaped_ = EscapedException{function, "an exception that is not a std::exception"};
    }
    lastCallTook_ = Clock::now() - start;
    keepTheDriversOwnOutputInOrder();
    return result;
}

std::int32_t LibraryDriver::evmdsk54x_open(std::uint16_t port, std::int32_t setting1, std::int32_t setting2,
                                           std::int32_t constant) {
    return call<decltype(&::evmdsk54x_open)>(DriverFunction::Open, port, setting1, setting2, constant);
}

std::uint32_t LibraryDriver::evmdsk54x_hpi_open(std::int32_t board) {
    return call<decltype(&::evmdsk54x_hpi_open)>(DriverFunction::HpiOpen, board);
}

std::int32_t LibraryDriver::evmdsk54x_reset_dsp(std::int32_t board, std::int32_t constant) {
    return call<decltype(&::evmdsk54x_reset_dsp)>(DriverFunction::ResetDsp, board, constant);
}

std::int32_t LibraryDriver::evmdsk54x_unreset_dsp(std::int32_t board, std::int32_t constant) {
    return call<decltype(&::evmdsk54x_unreset_dsp)>(DriverFunction::UnresetDsp, board, constant);
}

std::int32_t LibraryDriver::evmdsk54x_flash_access(std::int32_t board, std::int32_t enable) {
    return call<decltype(&::evmdsk54x_flash_access)>(DriverFunction::FlashAccess, board, enable);
}

// The library's prototypes take the words through pointers that are not
// const; it only reads them.
std::int32_t LibraryDriver::evmdsk54x_hpi_write(std::uint32_t hpi, const std::uint16_t* words,
                                                std::int32_t* count, std::uint32_t destination,
                                                std::int32_t constant1, std::int32_t constant2) {
    return call<decltype(&::evmdsk54x_hpi_write)>(DriverFunction::HpiWrite, hpi,
                                                  const_cast<std::uint16_t*>(words), count, destination,
                                                  constant1, constant2);
}

std::int32_t LibraryDriver::evmdsk54x_hpi_write_single(std::uint32_t hpi, const std::uint16_t* word,
                                                       std::uint32_t location, std::int32_t constant1,
                                                       std::int32_t constant2) {
    return call<decltype(&::evmdsk54x_hpi_write_single)>(DriverFunction::HpiWriteSingle, hpi,
                                                         const_cast<std::uint16_t*>(word), location,
                                                         constant1, constant2);
}

std::int32_t LibraryDriver::evmdsk54x_hpi_close(std::uint32_t hpi) {
    return call<decltype(&::evmdsk54x_hpi_close)>(DriverFunction::HpiClose, hpi);
}

std::int32_t LibraryDriver::evmdsk54x_close(std::int32_t board) {
    return call<decltype(&::evmdsk54x_close)>(DriverFunction::Close, board);
}

} // namespace hostload
