// The host's file calls that secdump's image and boot text both make, one
// place for POSIX and Windows.
#pragma once

namespace secdump {

enum class FileKind { Regular, Directory, Other };

// What an open file is; Other when the host cannot say.
FileKind fileKindOf(int descriptor);

// Closes a file: 0, or the error number of the close, which can be where a
// write is found to have failed.
int closeFile(int descriptor);

} // namespace secdump
