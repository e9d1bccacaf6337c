#include "listing/time_stamp.h"

#include "listing/local_time.h"

#include <cstdio>
#include <ctime>
#include <iterator>

namespace secdump {
namespace {

std::string fallback(std::int32_t secondsSince1970) {
    char text[40]; // the words and a 32-bit number
    std::snprintf(text, sizeof text, "(time stamp %ld)\n", static_cast<long>(secondsSince1970));
    return text;
}

} // namespace

std::string renderTimeStamp(std::int32_t secondsSince1970) {
    static constexpr const char* WEEKDAYS[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The calendar counts its years from 1900.
    constexpr int YEAR_BASE = 1900;
    std::tm local{};
    if (secondsSince1970 < 0 || !toLocalTime(secondsSince1970, local) || local.tm_wday < 0 ||
        local.tm_wday >= static_cast<int>(std::size(WEEKDAYS)) || local.tm_mon < 0 ||
        local.tm_mon >= static_cast<int>(std::size(MONTHS)))
        return fallback(secondsSince1970);
    char text[40]; // "Www Mmm DD HH:MM:SS YYYY\n" and its terminator, with room to spare
    std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d %04d\n", WEEKDAYS[local.tm_wday],
                  MONTHS[local.tm_mon], local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  local.tm_year + YEAR_BASE);
    return text;
}

} // namespace secdump
