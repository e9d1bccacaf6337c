/*
 * Converts through localtime_r, which fills the caller's tm and returns null on failure.
 */
#include "listing/local_time.h"

namespace secdump {

bool toLocalTime(std::time_t seconds, std::tm& local) { return localtime_r(&seconds, &local) != nullptr; }

} // namespace secdump
