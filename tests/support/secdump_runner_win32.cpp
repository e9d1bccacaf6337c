/*
 * Hands both codes to hostErrorText and returns its text unchanged.
 */
#include "secdump_runner.h"

namespace test_support {

std::string errorNumberText(int posixError, unsigned long windowsError) {
    return hostErrorText(posixError, windowsError);
}

} // namespace test_support
