// The bound driver behind BoardDriver, the one place that calls it. Only
// hostload's main makes one; everything else is handed a BoardDriver.
#pragma once

#include "driver/driver_binding.h"
#include "driver/driver_exit_guard.h"
#include "driver/evmdsk54x.h"
#include "host/file_calls.h"
#include "host/shown_path.h"
#include "load/board_driver.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <optional>
#include <ostream>
#include <string>
#include <type_traits>

namespace hostload {

// A call through the resolved address, typed as evmdsk54x.h declares it. On
// 32-bit Windows, whose DLLs plain names do not tell cdecl from stdcall,
// through driver_call_i686.S, which restores the stack pointer after it.
#if defined(_WIN32) && defined(__i386__)
extern "C" std::uint32_t dsk_call_driver_function(const void* function, const std::uint32_t* arguments,
                                                  std::uint32_t count);
template <typename Function, typename... Arguments>
auto callDriverFunction(void* address, Arguments... arguments) {
    // Each argument, integer or pointer, takes 32 bits on the stack.
    const std::uint32_t words[] = {static_cast<std::uint32_t>((std::uintptr_t)arguments)...};
    return static_cast<std::invoke_result_t<Function, Arguments...>>(
        dsk_call_driver_function(address, words, sizeof...(Arguments)));
}
#else
template <typename Function, typename... Arguments>
auto callDriverFunction(void* address, Arguments... arguments) {
    return reinterpret_cast<Function>(address)(arguments...);
}
#endif

// A C++ exception that a driver function let out: the call failed with it.
struct EscapedException {
    DriverFunction function;
    std::string what; // control characters escaped
};

class LibraryDriver final : public BoardDriver {
public:
    // `progress`, what the load prints onto, is flushed before the calls at
    // which a user may be kept waiting.
    LibraryDriver(DriverBinding bound, std::ostream& progress)
        : bound_(std::move(bound)), progress_(progress), lastFlush_(Clock::now()) {}

    std::int32_t evmdsk54x_open(std::uint16_t port, std::int32_t setting1, std::int32_t setting2,
                                std::int32_t constant) override {
        return call<decltype(&::evmdsk54x_open)>(DriverFunction::Open, port, setting1, setting2, constant);
    }
    std::uint32_t evmdsk54x_hpi_open(std::int32_t board) override {
        return call<decltype(&::evmdsk54x_hpi_open)>(DriverFunction::HpiOpen, board);
    }
    std::int32_t evmdsk54x_reset_dsp(std::int32_t board, std::int32_t constant) override {
        return call<decltype(&::evmdsk54x_reset_dsp)>(DriverFunction::ResetDsp, board, constant);
    }
    std::int32_t evmdsk54x_unreset_dsp(std::int32_t board, std::int32_t constant) override {
        return call<decltype(&::evmdsk54x_unreset_dsp)>(DriverFunction::UnresetDsp, board, constant);
    }
    std::int32_t evmdsk54x_flash_access(std::int32_t board, std::int32_t enable) override {
        return call<decltype(&::evmdsk54x_flash_access)>(DriverFunction::FlashAccess, board, enable);
    }
    std::int32_t evmdsk54x_hpi_write(std::uint32_t hpi, const std::uint16_t* words, std::int32_t* count,
                                     std::uint32_t destination, std::int32_t constant1,
                                     std::int32_t constant2) override {
        return call<decltype(&::evmdsk54x_hpi_write)>(DriverFunction::HpiWrite, hpi, words, count,
                                                      destination, constant1, constant2);
    }
    std::int32_t evmdsk54x_hpi_write_single(std::uint32_t hpi, const std::uint16_t* word,
                                            std::uint32_t location, std::int32_t constant1,
                                            std::int32_t constant2) override {
        return call<decltype(&::evmdsk54x_hpi_write_single)>(DriverFunction::HpiWriteSingle, hpi, word,
                                                             location, constant1, constant2);
    }
    std::int32_t evmdsk54x_hpi_close(std::uint32_t hpi) override {
        return call<decltype(&::evmdsk54x_hpi_close)>(DriverFunction::HpiClose, hpi);
    }
    std::int32_t evmdsk54x_close(std::int32_t board) override {
        return call<decltype(&::evmdsk54x_close)>(DriverFunction::Close, board);
    }
    // The exception that made a call fail, if one did.
    const std::optional<EscapedException>& escapedException() const { return escaped_; }

private:
    using Clock = std::chrono::steady_clock;
    // An exception the driver lets out fails the call with the function's
    // failure value (-1 for the open, 0 for the rest), and is kept for main
    // to tell: nothing the driver throws may end hostload unsaid.
    template <typename Function, typename... Arguments,
              typename Result = std::invoke_result_t<Function, Arguments...>>
    Result call(DriverFunction function, Arguments... arguments) {
        Result result = function == DriverFunction::Open ? static_cast<Result>(-1) : Result{0};
        // Out before each board step and the entry write, where a driver may
        // keep the user waiting; before a block write after 100 ms or a call of
        // 10 ms, so that a fast load makes no write a block.
        const Clock::time_point now = Clock::now();
        if (function != DriverFunction::HpiWrite || now - lastFlush_ >= std::chrono::milliseconds(100) ||
            lastCallTook_ >= std::chrono::milliseconds(10)) {
            progress_.flush();
            lastFlush_ = now;
        }
        markDriverStep(DriverStep::Calling, function);
        try {
            result = callDriverFunction<Function>(bound_.functions[std::size_t(function)], arguments...);
        } catch (const std::exception& thrown) {
            escaped_ = EscapedException{function, shownPath(thrown.what())};
        } catch (...) {
            escaped_ = EscapedException{function, "an exception that is not a std::exception"};
        }
        markDriverStep(DriverStep::Called, function);
        lastCallTook_ = Clock::now() - now;
        // What the driver printed through the C runtime follows what hostload printed before.
        if (cStandardOutputHoldsBytes()) {
            progress_.flush();
            std::fflush(stdout);
            lastFlush_ = Clock::now();
        }
        return result;
    }

    DriverBinding bound_;
    std::ostream& progress_;
    Clock::time_point lastFlush_;
    Clock::duration lastCallTook_{};
    std::optional<EscapedException> escaped_;
};

} // namespace hostload
