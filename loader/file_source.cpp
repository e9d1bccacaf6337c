#include "file_source.h"

#include "wide_text.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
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
int openForReading(const char* path) { return ::open(path, O_RDONLY | O_CLOEXEC); }
bool isDirectory(int descriptor) {
    struct stat status {};
    return ::fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode);
}
ssize_t readSome(int descriptor, char* into, std::size_t bytes) { return ::read(descriptor, into, bytes); }
void closeDescriptor(int descriptor) { ::close(descriptor); }
#endif

} // namespace

std::unique_ptr<FileSource> FileSource::open(const std::string& path) {
    const int descriptor = openForReading(path.c_str());
    if (descriptor < 0)
        return nullptr;
    // A directory opens on some hosts, then fails at the first read.
    if (isDirectory(descriptor)) {
        closeDescriptor(descriptor);
        return nullptr;
    }
    return std::unique_ptr<FileSource>(new FileSource(descriptor));
}

FileSource::~FileSource() { closeDescriptor(descriptor_); }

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
