/*
 * Wraps the host's descriptor calls so that callers get the same results on Windows and POSIX: an
 * errno number, a FileStatus or a SourceRead. A descriptor from openForReading goes on to statusOf
 * and readSome, and is given back through closeFile. On POSIX an open can also succeed on a
 * directory or a device, so a caller must ask statusOf for the kind before it trusts the reads.
 */
#include "file_calls.h"

#include "wide_text.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace hostload {

#ifdef _WIN32
int openForReading(const std::string& path, int& error) {
    const std::wstring wide = wideText(path);
    // Without _O_BINARY the C runtime would turn CR LF into LF and take Ctrl-Z as the end of the
    // file.
    const int descriptor = ::_wopen(wide.c_str(), _O_RDONLY | _O_BINARY);
    error = descriptor < 0 ? errno : 0;
    // Windows refuses to open a directory as "access denied", which would
    // send the user looking at permissions.
    if (descriptor < 0 && error == EACCES) {
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            error = EISDIR;
    }
    return descriptor;
}

FileStatus statusOf(int descriptor) {
    // The handle still belongs to the descriptor, so it is not closed here.
    const auto file = reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor));
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &information))
        return {};
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return {FileKind::Directory, {}};
    constexpr std::uint64_t TICKS_A_SECOND = 10000000; // of 100 ns
    constexpr std::uint64_t NANOSECONDS_A_TICK = 100;
    // The two 32-bit halves make one count of ticks. 25000001 ticks become 2 seconds and 500000100
    // nanoseconds. Windows counts from 1601, so these seconds do not compare with POSIX ones.
    const std::uint64_t written = std::uint64_t{information.ftLastWriteTime.dwHighDateTime} << 32 |
                                  information.ftLastWriteTime.dwLowDateTime;
    return {FileKind::Regular,
            {std::uint64_t{information.nFileSizeHigh} << 32 | information.nFileSizeLow,
             static_cast<std::int64_t>(written / TICKS_A_SECOND),
             static_cast<std::int64_t>(written % TICKS_A_SECOND * NANOSECONDS_A_TICK)}};
}

SourceRead readSome(int descriptor, std::span<char> into) {
    // _read returns an int, so a larger request could not report its count. A longer span just
    // gets a shorter read.
    const auto bytes = static_cast<unsigned>(std::min<std::size_t>(into.size(), INT_MAX));
    for (;;) {
        const int got = ::_read(descriptor, into.data(), bytes);
        if (got >= 0)
            return {static_cast<std::size_t>(got), 0};
        if (errno != EINTR)
            return {0, errno};
    }
}

void closeFile(int descriptor) { ::_close(descriptor); }

// Windows' C runtime keeps its three descriptors for the standard streams.
void holdStandardDescriptors() {}
#else
int openForReading(const std::string& path, int& error) {
    // O_NONBLOCK keeps the open of a FIFO without a writer from waiting; O_CLOEXEC keeps the
    // descriptor from programs started by exec.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    error = descriptor < 0 ? errno : 0;
    // Reads of a regular file never wait anyway; a stream is refused by its kind.
    if (descriptor >= 0)
        ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    return descriptor;
}

FileStatus statusOf(int descriptor) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0)
        return {};
    if (S_ISDIR(status.st_mode))
        return {FileKind::Directory, {}};
    if (!S_ISREG(status.st_mode))
        return {};
    return {FileKind::Regular,
            {static_cast<std::uint64_t>(status.st_size), status.st_mtim.tv_sec, status.st_mtim.tv_nsec}};
}

SourceRead readSome(int descriptor, std::span<char> into) {
    for (;;) {
        const ssize_t got = ::read(descriptor, into.data(), into.size());
        // An empty `into` also gives zero bytes, which looks the same as the end of the file.
        if (got >= 0)
            return {static_cast<std::size_t>(got), 0};
        if (errno != EINTR)
            return {0, errno};
    }
}

void closeFile(int descriptor) { ::close(descriptor); }

void holdStandardDescriptors() {
    // Held on the null device: the lowest free descriptor goes to the next open.
    int descriptor = 0;
    // Going upwards matters: with all lower descriptors held, open must return this very one. If 1
    // alone is closed, 0 is passed over, open returns 1, and 2 is passed over. A failed open ends
    // the loop.
    while (descriptor <= 2 &&
           (::fcntl(descriptor, F_GETFD) != -1 || ::open("/dev/null", O_RDWR) == descriptor))
        ++descriptor;
}
#endif

FileKind kindAt(const std::filesystem::path& path) {
    std::error_code error;
    // This overload does not throw. The error is dropped and the type in `status` decides: none
    // and not_found both come out as Missing.
    const auto status = std::filesystem::status(path, error);
    if (std::filesystem::is_regular_file(status))
        return FileKind::Regular;
    if (std::filesystem::is_directory(status))
        return FileKind::Directory;
    return std::filesystem::exists(status) ? FileKind::Other : FileKind::Missing;
}

std::string errorText(int error) { return std::strerror(error); }

} // namespace hostload
