#include "host/standard_streams.h"

#include "host/host_file.h"

#include <fcntl.h>
#include <unistd.h>

namespace secdump {

void holdStandardDescriptors() {
    // The lowest free descriptor is the one found closed.
    for (int descriptor = 0; descriptor <= 2; ++descriptor)
        if (::fcntl(descriptor, F_GETFD) == -1)
            ::open("/dev/null", O_RDWR);
}

HostError writeStandardOutput(std::string_view text) { return writeText(STDOUT_FILENO, text, nullptr); }

} // namespace secdump
