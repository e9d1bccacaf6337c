/*
 * Converts through localtime_s, which takes the destination first and returns zero on success.
 */
#include "listing/local_time.h"

namespace secdump {

bool toLocalTime(std::time_t seconds, std::tm& local) { return localtime_s(&local, &seconds) == 0; }

} // namespace secdump
