// The stand-in driver written in C++ and built against the shared C++
// runtime, as a board maker's C++ driver may be: evmdsk54x_hpi_write throws
// a std::runtime_error whose what() is STAND_IN_THROW's value, or, for
// STAND_IN_THROW_OTHER, an int, which is no std::exception.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

void standInThrowWhenTold() {
    if (const char* what = std::getenv("STAND_IN_THROW"))
        throw std::runtime_error(what);
    if (std::getenv("STAND_IN_THROW_OTHER"))
        throw 42;
}

} // namespace

extern "C" {
#define STAND_IN_THROWS
// The C stand-in itself, built as C++ here, so that its functions are the same.
#include "stand_in_driver.c" // NOLINT(bugprone-suspicious-include)
}
