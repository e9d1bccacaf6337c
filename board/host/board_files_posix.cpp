/*
 * Does the board's file work on POSIX descriptors: opens or creates a regular file, locks it,
 * sizes it and moves bytes. A FileHandle here is the descriptor number itself, held until
 * closeFile gives it back. Appending and the two positioned transfers share one loop, moveAll, and
 * differ in the system call they hand it.
 */
#include "host/board_files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace board {
namespace {

constexpr const char* NOT_A_FILE = "it is not a regular file";
constexpr mode_t CREATED_MODE = 0644; // as the umask leaves it

int descriptorOf(FileHandle file) { return static_cast<int>(file); }

// Calls `move(at, count, offset)`, which returns what the host's call
// returned, until `count` bytes are moved.
template <typename Byte, typename Move>
bool moveAll(Byte* at, std::size_t count, std::uint64_t offset, Move move) {
    // A count of zero succeeds without calling the host.
    while (count > 0) {
        const ssize_t moved = move(at, count, offset);
        // A signal came before any byte moved: the same piece is tried again.
        if (moved < 0 && errno == EINTR)
            continue;
        // Zero fails too, or a read at the file's end would loop forever. Asked for 100 bytes
        // where 60 remain, the first call moves 60, the second returns 0, and the result is false
        // with 60 bytes already in the buffer.
        if (moved <= 0)
            return false;
        at += moved;
        count -= static_cast<std::size_t>(moved);
        offset += static_cast<std::uint64_t>(moved);
    }
    return true;
}

} // namespace

FileHandle openRegularFile(const std::string& path, FileUse use, std::string& problem) {
    const int access = use == FileUse::Append ? O_WRONLY | O_APPEND : O_RDWR;
    // O_NONBLOCK keeps the open from waiting on a FIFO before the file's kind is known; it is
    // cleared again once fstat has shown a regular file.
    int descriptor = ::open(path.c_str(), access | O_CREAT | O_CLOEXEC | O_NONBLOCK, CREATED_MODE);
    if (descriptor >= 0 && descriptor <= STDERR_FILENO) {
        // A program started without standard input, output or error would
        // read the file as its input, or write its output into it.
        const int moved = ::fcntl(descriptor, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        // close() may overwrite errno, which the message below needs when the duplication failed
        // and `moved` is -1.
        const int error = errno;
        ::close(descriptor);
        errno = error;
        descriptor = moved;
    }
    if (descriptor < 0) {
        // A FIFO without a reader refuses an open for writing that does not wait.
        problem = errno == ENXIO ? NOT_A_FILE : std::strerror(errno);
        return NO_FILE;
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        problem = NOT_A_FILE;
        ::close(descriptor);
        return NO_FILE;
    }
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    return descriptor;
}

void closeFile(FileHandle file) { ::close(descriptorOf(file)); }

LockResult lockWholeFile(FileHandle file, std::string& problem) {
    // LOCK_NB turns a lock held elsewhere into an immediate EWOULDBLOCK, reported as Busy, instead
    // of a wait.
    if (::flock(descriptorOf(file), LOCK_EX | LOCK_NB) == 0)
        return LockResult::Locked;
    problem = std::strerror(errno);
    return errno == EWOULDBLOCK ? LockResult::Busy : LockResult::Failed;
}

std::optional<std::uint64_t> fileSize(FileHandle file) {
    struct stat status {};
    if (::fstat(descriptorOf(file), &status) != 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(status.st_size);
}

bool resizeFile(FileHandle file, std::uint64_t bytes) {
    return ::ftruncate(descriptorOf(file), static_cast<off_t>(bytes)) == 0;
}

bool appendAll(FileHandle file, std::string_view bytes) {
    // The offset goes unused: O_APPEND puts each write at the file's current end. After a short
    // write, the rest may therefore land behind bytes another process appended meanwhile.
    return moveAll(bytes.data(), bytes.size(), 0, [file](const char* at, std::size_t count, std::uint64_t) {
        return ::write(descriptorOf(file), at, count);
    });
}

bool writeAllAt(FileHandle file, std::uint64_t offset, const void* bytes, std::size_t count) {
    return moveAll(static_cast<const char*>(bytes), count, offset,
                   [file](const char* at, std::size_t left, std::uint64_t pieceOffset) {
                       return ::pwrite(descriptorOf(file), at, left, static_cast<off_t>(pieceOffset));
                   });
}

bool readAllAt(FileHandle file, std::uint64_t offset, void* bytes, std::size_t count) {
    return moveAll(static_cast<char*>(bytes), count, offset,
                   [file](char* at, std::size_t left, std::uint64_t pieceOffset) {
                       return ::pread(descriptorOf(file), at, left, static_cast<off_t>(pieceOffset));
                   });
}

} // namespace board
