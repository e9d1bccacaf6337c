/*
 * Uses the POSIX number alone: 2 gives "errno = 2".
 */
#include "secdump_runner.h"

namespace test_support {

std::string errorNumberText(int posixError, unsigned long) { return "errno = " + std::to_string(posixError); }

} // namespace test_support
