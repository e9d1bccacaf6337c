// Which driver calls are made to fail: EVMDSK54X_FAIL, a comma-separated
// list of function names, each optionally followed by @N to fail only its
// N-th call.
#pragma once

#include "driver_function.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace board {

class FaultPlan {
public:
    // nullopt when the list names no driver function or has a bad @N.
    static std::optional<FaultPlan> parse(std::string_view list);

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
