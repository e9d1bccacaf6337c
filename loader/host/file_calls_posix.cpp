/*
 * Serves file requests with plain POSIX system calls and hands failures back as errno values. A
 * caller opens a path, can ask the open descriptor for its kind, reads from it and must close it
 * itself. Both ways of reading share one retry loop, and open files and paths share one mapping
 * from mode to kind. The file position lives in the kernel, not here.
 */
#include "host/file_calls.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hostload {
namespace {

FileKind kindIn(const struct stat& status) {
    if (S_ISREG(status.st_mode))
        return FileKind::Regular;
    return S_ISDIR(status.st_mode) ? FileKind::Directory : FileKind::Other;
}

int descriptorOf(HostFile file) { return static_cast<int>(file); }

// A read made again when a signal interrupted it before anything arrived.
template <typename Read> HostRead madeAgainWhenInterrupted(Read read) {
    for (;;) {
        // Zero bytes count as success, so the end of a file comes back with no error. Only EINTR
        // repeats the call; anything else ends it with its errno.
        const ssize_t got = read();
        if (got >= 0)
            return {static_cast<std::size_t>(got), 0};
        if (errno != EINTR)
            return {0, errno};
    }
}

} // namespace

OpenedFile openForReading(const std::string& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return {NO_FILE, errno, errno == EISDIR};
    // Reads of a regular file never wait anyway; a stream is refused by its kind.
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    return {descriptor, 0, false};
}

FileKind kindOf(HostFile file) {
    struct stat status {};
    return ::fstat(descriptorOf(file), &status) == 0 ? kindIn(status) : FileKind::Other;
}

void closeFile(HostFile file) { ::close(descriptorOf(file)); }

HostRead readSome(HostFile file, std::span<char> into) {
    return madeAgainWhenInterrupted([&] { return ::read(descriptorOf(file), into.data(), into.size()); });
}

// pread leaves the file position alone, so a later readSome goes on from where the last one ended.
HostRead readAt(HostFile file, std::uint64_t offset, std::span<char> into) {
    return madeAgainWhenInterrupted(
        [&] { return ::pread(descriptorOf(file), into.data(), into.size(), static_cast<off_t>(offset)); });
}

PathLook lookAt(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return {FileKind::Other, errno};
    return {kindIn(status), 0};
}

bool sameFile(const std::filesystem::path& one, const std::filesystem::path& other) {
    struct stat first {};
    struct stat second {};
    return ::stat(one.c_str(), &first) == 0 && ::stat(other.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

void holdStandardDescriptors() {
    // Held on the null device: the lowest free descriptor goes to the next open.
    int descriptor = 0;
    // With 0 open and 1 closed, the open returns 1, which matches, and the loop ends at 2. A
    // failed open returns -1, which matches neither, and ends the loop with that descriptor still
    // closed.
    while (descriptor <= 1 &&
           (::fcntl(descriptor, F_GETFD) != -1 || ::open("/dev/null", O_RDWR) == descriptor))
        ++descriptor;
}

int writeStandardOutput(std::string_view bytes) noexcept {
    while (!bytes.empty()) {
        // A write may take only part: of 10 bytes with 4 taken, the next round sends the other 6.
        const ssize_t wrote = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (wrote < 0 && errno == EINTR)
            continue;
        // Zero bytes written sets no errno, so EIO stands in and the loop cannot spin without
        // progress.
        if (wrote <= 0)
            return wrote < 0 ? errno : EIO;
        bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
    return 0;
}

bool standardErrorSharesStandardOutput() {
    struct stat output {};
    struct stat error {};
    return ::fstat(STDOUT_FILENO, &output) == 0 && ::fstat(STDERR_FILENO, &error) == 0 &&
           output.st_dev == error.st_dev && output.st_ino == error.st_ino;
}

// Counts what waits in the stdio buffer, which writeStandardOutput bypasses.
bool cStandardOutputHoldsBytes() { return __fpending(stdout) != 0; }

std::string errorText(int error) { return std::strerror(error); }

} // namespace hostload
