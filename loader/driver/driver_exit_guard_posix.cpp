#include "driver/driver_exit_guard.h"

#include <cstdlib>

namespace hostload {

void armForQuickExit(void (*handler)()) { std::at_quick_exit(handler); }

} // namespace hostload
