#include "host_file.h"

#include <cerrno>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace secdump {

#ifdef _WIN32
FileKind fileKindOf(int descriptor) {
    struct _stat64 status {};
    if (::_fstat64(descriptor, &status) != 0)
        return FileKind::Other;
    const auto type = status.st_mode & _S_IFMT;
    return type == _S_IFREG ? FileKind::Regular : type == _S_IFDIR ? FileKind::Directory : FileKind::Other;
}

int closeFile(int descriptor) { return ::_close(descriptor) == 0 ? 0 : errno; }
#else
FileKind fileKindOf(int descriptor) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0)
        return FileKind::Other;
    return S_ISREG(status.st_mode)   ? FileKind::Regular
           : S_ISDIR(status.st_mode) ? FileKind::Directory
                                     : FileKind::Other;
}

int closeFile(int descriptor) { return ::close(descriptor) == 0 ? 0 : errno; }
#endif

} // namespace secdump
