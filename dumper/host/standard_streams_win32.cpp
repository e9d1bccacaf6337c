#include "host/standard_streams.h"

#include "host/host_file.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace secdump {

// Windows' C runtime keeps the standard streams' places, open or not.
void holdStandardDescriptors() {}

HostError writeStandardOutput(std::string_view text) {
    return writeText(reinterpret_cast<FileHandle>(GetStdHandle(STD_OUTPUT_HANDLE)), text, nullptr);
}

} // namespace secdump
