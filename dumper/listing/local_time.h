// The host's local time, one half for each host (local_time_posix.cpp,
// local_time_win32.cpp): each runtime has its own thread-safe form.
#pragma once

#include <ctime>

namespace secdump {

// False when the host cannot say.
bool toLocalTime(std::time_t seconds, std::tm& local);

} // namespace secdump
