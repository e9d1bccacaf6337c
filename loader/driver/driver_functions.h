// The driver library's nine functions as hostload looks them up by name, in
// one table: the order of BoardDriver, and the bytes of arguments each takes
// (four for every argument on 32-bit x86, which a stdcall name carries, as
// in evmdsk54x_open@16).
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace hostload {

enum class DriverFunction : std::size_t {
    Open,
    HpiOpen,
    ResetDsp,
    UnresetDsp,
    FlashAccess,
    HpiWrite,
    HpiWriteSingle,
    HpiClose,
    Close,
};
inline constexpr std::size_t DRIVER_FUNCTION_COUNT = 9;

struct DriverFunctionName {
    std::string_view name;
    unsigned argumentBytes;
};

inline constexpr std::array<DriverFunctionName, DRIVER_FUNCTION_COUNT> DRIVER_FUNCTIONS = {{
    {"evmdsk54x_open", 16},
    {"evmdsk54x_hpi_open", 4},
    {"evmdsk54x_reset_dsp", 8},
    {"evmdsk54x_unreset_dsp", 8},
    {"evmdsk54x_flash_access", 8},
    {"evmdsk54x_hpi_write", 24},
    {"evmdsk54x_hpi_write_single", 20},
    {"evmdsk54x_hpi_close", 4},
    {"evmdsk54x_close", 4},
}};

inline const DriverFunctionName& driverFunction(DriverFunction function) {
    return DRIVER_FUNCTIONS[static_cast<std::size_t>(function)];
}

inline std::string_view nameOf(DriverFunction function) { return driverFunction(function).name; }

} // namespace hostload
