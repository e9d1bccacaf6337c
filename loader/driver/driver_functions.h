// The driver library's nine functions as hostload looks them up, in the
// order of BoardDriver, with the bytes of arguments each takes: four each on
// 32-bit Windows, the one host with stdcall, whose names carry them (name@16).
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace hostload {

#if defined(_WIN32) && defined(__i386__)
inline constexpr bool HOST_HAS_STDCALL = true;
#else
inline constexpr bool HOST_HAS_STDCALL = false;
#endif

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

inline std::string_view nameOf(DriverFunction function) {
    return DRIVER_FUNCTIONS[std::size_t(function)].name;
}

} // namespace hostload
