#include "library_driver.h"

#include "driver_exit_guard.h"
#include "evmdsk54x.h"

#include <stdexcept>
#include <type_traits>

#if defined(_WIN32) && defined(__i386__)
// driver_call_i686.S: calls `function` with `count` 32-bit arguments and
// restores the stack pointer afterwards, so that a cdecl function (which
// leaves its arguments on the stack) and a stdcall one (which pops them)
// return alike. Plain names cannot tell which of the two a DLL uses.
extern "C" std::uint32_t dsk_call_driver_function(const void* function, const std::uint32_t* arguments,
                                                  std::uint32_t count);
#endif

namespace hostload {
namespace {

#if defined(_WIN32) && defined(__i386__)
// One argument as it lies on the stack: every one takes 32 bits.
template <typename Argument> std::uint32_t stackWord(Argument argument) {
    if constexpr (std::is_pointer_v<Argument>)
        return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(argument));
    else
        return static_cast<std::uint32_t>(argument);
}
#endif

} // namespace

std::string LibraryDriver::bind() {
    auto bound = bindDriver(inputs_);
    if (auto* problem = std::get_if<std::string>(&bound))
        return *problem;
    bound_.emplace(std::move(std::get<BoundLibrary>(bound)));
    return {};
}

// `Function` is the function's type as the library's header declares it.
template <typename Function, typename... Arguments>
auto LibraryDriver::call(DriverFunction function, Arguments... arguments) {
    if (!bound_)
        throw std::logic_error("a driver function called before the driver was bound");
    void* address = bound_->functions[static_cast<std::size_t>(function)];
    using Result = std::invoke_result_t<Function, Arguments...>;
    const DriverCallInProgress running(function);
#if defined(_WIN32) && defined(__i386__)
    const std::uint32_t words[] = {stackWord(arguments)...};
    return static_cast<Result>(dsk_call_driver_function(address, words, sizeof...(Arguments)));
#else
    return static_cast<Result>(reinterpret_cast<Function>(address)(arguments...));
#endif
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
