// Which driver calls are made to fail: EVMDSK54X_FAIL, a comma-separated
// list of function names, each optionally followed by @N to fail only its
// N-th call. Empty items are passed over ("a,,b,"), but a list must name a
// function.
#pragma once

#include "driver_function.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace board {

class InjectedFaults {
public:
    // nullopt when an item is not a driver function's name or has a bad
    // @N, and when the list names no function at all (commas alone): a
    // setting that asks for nothing is a mistake, not a request.
    static std::optional<InjectedFaults> parse(std::string_view list);

    // `callNumber` counts this function's calls from 1.
    bool fails(DriverFunction function, std::uint64_t callNumber) const;

private:
    struct Fault {
        DriverFunction function;
        std::uint64_t onlyCall; // 0: every call
    };
    std::vector<Fault> faults_;
};

} // namespace board
