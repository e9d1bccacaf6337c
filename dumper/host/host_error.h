// What a host call left when it failed, carried as a value from the call to
// the front end, which words it; and what a read gave.
#pragma once

#include <cstddef>
#include <string>

namespace secdump {

// errno on POSIX, the system's error code on Windows; 0 when it did not fail.
struct HostError {
    int code = 0;
    explicit operator bool() const { return code != 0; }
};
// As printed after "cannot write file NAME.  ": "errno = 28" on POSIX, the
// system's own text and its code on Windows.
std::string errorNumberText(HostError error);
// As printed for a reason: strerror's text on POSIX, as above on Windows.
std::string errorReasonText(HostError error);

// What a read at an offset gave: of a file, or of an image in any form.
struct BytesRead {
    std::size_t bytes = 0; // fewer than asked for: the bytes end first, or a read failed
    HostError error;       // of the read that failed
};

} // namespace secdump
