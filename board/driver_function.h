// The driver library's nine functions by name, for the journal and
// EVMDSK54X_FAIL. The board keeps its own list: it stands in for a board
// maker's library, which shares nothing with the programs that load it.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace board {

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

// In the order of DriverFunction.
inline constexpr std::array<std::string_view, DRIVER_FUNCTION_COUNT> DRIVER_FUNCTION_NAMES = {
    "evmdsk54x_open",         "evmdsk54x_hpi_open",  "evmdsk54x_reset_dsp",        "evmdsk54x_unreset_dsp",
    "evmdsk54x_flash_access", "evmdsk54x_hpi_write", "evmdsk54x_hpi_write_single", "evmdsk54x_hpi_close",
    "evmdsk54x_close",
};

inline std::string_view nameOf(DriverFunction function) {
    return DRIVER_FUNCTION_NAMES[static_cast<std::size_t>(function)];
}

inline std::optional<DriverFunction> driverFunctionNamed(std::string_view name) {
    for (std::size_t i = 0; i < DRIVER_FUNCTION_COUNT; ++i)
        if (DRIVER_FUNCTION_NAMES[i] == name)
            return static_cast<DriverFunction>(i);
    return std::nullopt;
}

} // namespace board
