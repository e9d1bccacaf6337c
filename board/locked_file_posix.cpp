/*
 * Implements LockedFile directly on POSIX calls: open takes a descriptor and then an exclusive
 * flock, and the object holds both until its destructor closes the descriptor. Reads and writes
 * name their own offsets and go through transferAll, so they neither use nor move a shared file
 * position.
 */
#include "locked_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace board {

std::unique_ptr<LockedFile> LockedFile::open(const std::string& path, OpenError& error,
                                             std::string& problem) {
    // Creates a missing file but never truncates an existing one, so earlier contents stay.
    // O_CLOEXEC keeps a program started by exec from inheriting the descriptor and, with it, the
    // lock.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = OpenError::CannotOpen;
        problem = std::strerror(errno);
        return nullptr;
    }
    // LOCK_NB makes a lock held elsewhere fail at once with EWOULDBLOCK, which is reported as
    // Busy; without it the open would wait for the other holder.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        error = errno == EWOULDBLOCK ? OpenError::Busy : OpenError::CannotOpen;
        problem = std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    error = OpenError::None;
    return std::unique_ptr<LockedFile>(new LockedFile(fd));
}

LockedFile::~LockedFile() { ::close(static_cast<int>(handle_)); }

std::uint64_t LockedFile::size() const {
    struct stat status {};
    // A failed fstat gives 0, the same answer as an empty file.
    if (::fstat(static_cast<int>(handle_), &status) != 0)
        return 0;
    return static_cast<std::uint64_t>(status.st_size);
}

bool LockedFile::resize(std::uint64_t bytes) {
    // Growing the file adds bytes that read as zero; shrinking it drops what lies beyond the new
    // end.
    return ::ftruncate(static_cast<int>(handle_), static_cast<off_t>(bytes)) == 0;
}

namespace {

// pread and pwrite may move fewer bytes than asked; go on until all are moved.
template <typename Byte, typename Transfer>
bool transferAll(Byte* at, std::size_t count, std::uint64_t offset, Transfer transfer) {
    while (count > 0) {
        const ssize_t done = transfer(at, count, static_cast<off_t>(offset));
        // Interrupted by a signal with nothing moved: ask again for the same bytes.
        if (done < 0 && errno == EINTR)
            continue;
        // Zero means the end of the file for a read, so a range reaching past it fails instead of
        // looping.
        if (done <= 0)
            return false;
        at += done;
        count -= static_cast<std::size_t>(done);
        offset += static_cast<std::uint64_t>(done);
    }
    return true;
}

} // namespace

bool LockedFile::writeAt(std::uint64_t offset, const void* bytes, std::size_t count) {
    const int fd = static_cast<int>(handle_);
    return transferAll(static_cast<const char*>(bytes), count, offset,
                       [fd](const char* at, std::size_t n, off_t o) { return ::pwrite(fd, at, n, o); });
}

bool LockedFile::readAt(std::uint64_t offset, void* bytes, std::size_t count) const {
    const int fd = static_cast<int>(handle_);
    return transferAll(static_cast<char*>(bytes), count, offset,
                       [fd](char* at, std::size_t n, off_t o) { return ::pread(fd, at, n, o); });
}

} // namespace board
