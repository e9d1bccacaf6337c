// The nine driver functions by name, for fault injection and the journal:
// the loader's own table, so that the board and hostload name them alike.
#pragma once

#include "driver/driver_functions.h"

#include <optional>
#include <string_view>

namespace board {

using hostload::DRIVER_FUNCTION_COUNT;
using hostload::DRIVER_FUNCTIONS;
using hostload::DriverFunction;
using hostload::nameOf;

inline std::optional<DriverFunction> driverFunctionNamed(std::string_view name) {
    for (std::size_t i = 0; i < DRIVER_FUNCTION_COUNT; ++i)
        if (DRIVER_FUNCTIONS[i].name == name)
            return static_cast<DriverFunction>(i);
    return std::nullopt;
}

} // namespace board
