// The host's own calls on the standard streams, one half for each host
// (standard_streams_posix.cpp, standard_streams_win32.cpp).
#pragma once

#include "host/host_error.h"

#include <string_view>

namespace secdump {

// Opens descriptors 0, 1 and 2 on the null device where they are closed, so
// that no file that the run opens can take the place of a standard stream
// (the listing written into the boot text, say). Called first thing.
void holdStandardDescriptors();
// All of `text` onto standard output, each "\n" as the host's line end.
HostError writeStandardOutput(std::string_view text);

} // namespace secdump
