#include "call_journal.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace board {
namespace {

#ifdef _WIN32
int openForAppending(const char* path) {
    return ::_open(path, _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY, _S_IREAD | _S_IWRITE);
}
bool isRegularFile(int descriptor) {
    return GetFileType(reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor))) == FILE_TYPE_DISK;
}
bool writeAll(int descriptor, const char* bytes, std::size_t count) {
    return ::_write(descriptor, bytes, static_cast<unsigned>(count)) == static_cast<int>(count);
}
void closeDescriptor(int descriptor) { ::_close(descriptor); }
#else
// Without waiting: the open of a FIFO that nobody reads would wait for a reader.
int openForAppending(const char* path) {
    const int descriptor = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
    if (descriptor >= 0)
        ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    return descriptor;
}
bool isRegularFile(int descriptor) {
    struct stat status {};
    return ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
}
bool writeAll(int descriptor, const char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t done = ::write(descriptor, bytes, count);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        bytes += done;
        count -= static_cast<std::size_t>(done);
    }
    return true;
}
void closeDescriptor(int descriptor) { ::close(descriptor); }
#endif

} // namespace

CallJournal::CallJournal(std::string path) : path_(std::move(path)) {
    if (path_.empty())
        return;
    descriptor_ = openForAppending(path_.c_str());
    if (descriptor_ < 0) {
        // A FIFO without a reader refuses an open for writing that does not wait.
        problem_ = errno == ENXIO ? "it is not a regular file" : std::strerror(errno);
    } else if (!isRegularFile(descriptor_)) {
        problem_ = "it is not a regular file";
        closeDescriptor(descriptor_);
        descriptor_ = -1;
    }
}

CallJournal::~CallJournal() {
    if (descriptor_ >= 0)
        closeDescriptor(descriptor_);
}

void CallJournal::record(std::string_view line) {
    if (descriptor_ < 0)
        return;
    // One write a line: lines of runs that share a journal do not interleave.
    std::string text(line);
    text += '\n';
    writeAll(descriptor_, text.data(), text.size());
}

} // namespace board
