#include "file_source.h"

#include "wide_text.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace hostload {
namespace {

#ifdef _WIN32
int openForReading(const char* path) { return ::_wopen(wideText(path).c_str(), _O_RDONLY | _O_BINARY); }
bool isDirectory(int descriptor) {
    struct _stat64 status {};
    return ::_fstat64(descriptor, &status) == 0 && (status.st_mode & _S_IFMT) == _S_IFDIR;
}
int readSome(int descriptor, char* into, std::size_t bytes) {
    return ::_read(descriptor, into, static_cast<unsigned>(std::min<std::size_t>(bytes, INT_MAX)));
}
void closeDescriptor(int descriptor) { ::_close(descriptor); }
#else
// Without waiting: the open of a FIFO that has no writer would wait for one.
int openForReading(const char* path) {
    const int descriptor = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor >= 0)
        ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    return descriptor;
}
bool isDirectory(int descriptor) {
    struct stat status {};
    return ::fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode);
}
ssize_t readSome(int descriptor, char* into, std::size_t bytes) { return ::read(descriptor, into, bytes); }
void closeDescriptor(int descriptor) { ::close(descriptor); }
#endif

// nullopt for anything but a regular file.
#ifdef _WIN32
std::optional<FileState> regularFileState(int descriptor) {
    const auto file = reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor));
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return std::nullopt;
    constexpr std::uint64_t TICKS_A_SECOND = 10000000; // of 100 ns
    const std::uint64_t written = std::uint64_t{information.ftLastWriteTime.dwHighDateTime} << 32 |
                                  information.ftLastWriteTime.dwLowDateTime;
    return FileState{std::uint64_t{information.nFileSizeHigh} << 32 | information.nFileSizeLow,
                     static_cast<std::int64_t>(written / TICKS_A_SECOND),
                     static_cast<std::int64_t>(written % TICKS_A_SECOND * 100)};
}
#else
std::optional<FileState> regularFileState(int descriptor) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return FileState{static_cast<std::uint64_t>(status.st_size), status.st_mtim.tv_sec,
                     status.st_mtim.tv_nsec};
}
#endif

} // namespace

std::unique_ptr<FileSource> FileSource::open(const std::string& path, OpenError& error) {
    error = OpenError::CannotOpen;
    const int descriptor = openForReading(path.c_str());
    if (descriptor < 0)
        return nullptr;
    // A directory opens on some hosts, then fails at the first read.
    const bool directory = isDirectory(descriptor);
    const auto state = directory ? std::nullopt : regularFileState(descriptor);
    if (!state) {
        error = directory ? OpenError::CannotOpen : OpenError::NotAFile;
        closeDescriptor(descriptor);
        return nullptr;
    }
    error = OpenError::None;
    return std::unique_ptr<FileSource>(new FileSource(descriptor, *state));
}

FileSource::~FileSource() { closeDescriptor(descriptor_); }

bool FileSource::changedWhileRead() const {
    if (!changed_) {
        // A file that can no longer be looked at may have changed as well.
        const auto now = regularFileState(descriptor_);
        changed_ = !now || *now != opened_;
    }
    return changed_;
}

SourceRead FileSource::read(std::span<char> into) {
    for (;;) {
        const auto got = readSome(descriptor_, into.data(), into.size());
        if (got >= 0)
            return {static_cast<std::size_t>(got), 0};
        if (errno != EINTR)
            return {0, errno};
    }
}

void holdStandardDescriptors() {
#ifndef _WIN32
    // Held on the null device: the lowest free descriptor goes to the next
    // open. (Windows' C runtime keeps its three for the standard streams.)
    int descriptor = 0;
    while (descriptor <= 2 &&
           (::fcntl(descriptor, F_GETFD) != -1 || ::open("/dev/null", O_RDWR) == descriptor))
        ++descriptor;
#endif
}

std::string errorText(int error) { return std::strerror(error); }

} // namespace hostload
