// The image's time stamp as the "App File" line shows it.
#pragma once

#include <cstdint>
#include <string>

namespace secdump {

// "Www Mmm DD HH:MM:SS YYYY\n" in local time, with English names whatever
// the locale. A stamp that is negative as a signed number is shown as
// "(time stamp N)\n" instead, on every host alike: not every host's local
// time reaches back before 1970.
std::string renderTimeStamp(std::int32_t secondsSince1970);

} // namespace secdump
