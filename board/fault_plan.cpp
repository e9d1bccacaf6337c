/*
 * Parsing turns the list into function and call-number pairs, and a call fails as soon as one pair
 * matches it.
 */
#include "fault_plan.h"

#include "setting_number.h"

namespace board {

std::optional<FaultPlan> FaultPlan::parse(std::string_view list) {
    FaultPlan plan;
    while (!list.empty()) {
        const auto comma = list.find(',');
        std::string_view item = list.substr(0, comma);
        list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
        // Stray commas are harmless, and an empty list gives a plan that fails nothing.
        if (item.empty())
            continue;
        std::uint64_t onlyCall = 0;
        if (const auto at = item.find('@'); at != std::string_view::npos) {
            const auto number = parseSettingNumber(item.substr(at + 1));
            // An explicit @0 is refused, since a stored 0 would match every call.
            if (!number || *number == 0)
                return std::nullopt;
            onlyCall = *number;
            item = item.substr(0, at);
        }
        const auto function = driverFunctionNamed(item);
        if (!function)
            return std::nullopt;
        // Repeated names add up: evmdsk54x_close@2,evmdsk54x_close@5 fails calls 2 and 5.
        plan.faults_.push_back({*function, onlyCall});
    }
    return plan;
}

bool FaultPlan::fails(DriverFunction function, std::uint64_t callNumber) const {
    for (const Fault& fault : faults_)
        if (fault.function == function && (fault.onlyCall == 0 || fault.onlyCall == callNumber))
            return true;
    return false;
}

} // namespace board
