/*
 * Parses a list of driver functions that are to fail and answers, call by call, whether one does.
 * parse builds the whole list or nothing: one bad item discards those already read. fails keeps no
 * count of its own and relies on the caller's number.
 */
#include "settings/injected_faults.h"

#include "settings/setting_number.h"

namespace board {

std::optional<InjectedFaults> InjectedFaults::parse(std::string_view list) {
    InjectedFaults faults;
    while (!list.empty()) {
        const auto comma = list.find(',');
        std::string_view item = list.substr(0, comma);
        // find gives npos for the last item; substr then takes all that is left, and the list
        // becomes empty to end the loop.
        list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
        if (item.empty())
            continue;
        // Stays 0, meaning every call, unless the item has an @. An item ending in "@3" sets it to
        // 3, and the name is what stands before the @.
        std::uint64_t onlyCall = 0;
        if (const auto at = item.find('@'); at != std::string_view::npos) {
            const auto number = parseSettingNumber(item.substr(at + 1));
            if (!number || *number == 0)
                return std::nullopt;
            onlyCall = *number;
            item = item.substr(0, at);
        }
        const auto function = driverFunctionNamed(item);
        if (!function)
            return std::nullopt;
        faults.faults_.push_back({*function, onlyCall});
    }
    if (faults.faults_.empty())
        return std::nullopt;
    return faults;
}

bool InjectedFaults::fails(DriverFunction function, std::uint64_t callNumber) const {
    // Any matching entry is enough, so a function listed with @1 and again with @3 fails on its
    // first and third calls.
    for (const Fault& fault : faults_)
        if (fault.function == function && (fault.onlyCall == 0 || fault.onlyCall == callNumber))
            return true;
    return false;
}

} // namespace board
