#include "driver/library_driver.h"

#include "driver/driver_call.h"
#include "driver/driver_exit_guard.h"
#include "driver/evmdsk54x.h"

namespace hostload {

// `Function` is the function's type as the library's header declares it.
template <typename Function, typename... Arguments>
auto LibraryDriver::call(DriverFunction function, Arguments... arguments) {
    const DriverCallInProgress running(function);
    return callDriverFunction<Function>(bound_.functions[static_cast<std::size_t>(function)], arguments...);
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
