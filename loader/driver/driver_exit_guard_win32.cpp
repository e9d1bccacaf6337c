#include "driver/driver_exit_guard.h"

#include <cstdlib>

namespace hostload {

// The older Windows runtime (msvcrt), which MinGW-w64 builds on, has no
// quick_exit for a driver to call; the newer one (UCRT) has.
void armForQuickExit([[maybe_unused]] void (*handler)()) {
#ifdef _UCRT
    std::at_quick_exit(handler);
#endif
}

} // namespace hostload
