/*
 * Carries out the file operations on POSIX descriptors and hands failures back as errno values.
 * The writers share one loop that goes on after short writes and signals; the reader has its own
 * loop over positioned reads. Text goes out at the descriptor's current position, which emptying
 * the file sets back to the start, while reads and single-byte writes at an offset leave that
 * position alone.
 */
#include "host/host_file.h"

#include "host/file_fingerprint.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace secdump {
namespace {

// Must come straight after the failed call, before anything else can set errno.
HostError lastError() { return {errno}; }

int descriptorOf(FileHandle file) { return static_cast<int>(file); }

OpenedFile opened(int descriptor) {
    return descriptor < 0 ? OpenedFile{NO_FILE, lastError()} : OpenedFile{descriptor, {}};
}

FileIdentity identityFrom(const struct stat& status) {
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

// Every byte of `text`, through `writeSome`, retried where a signal
// interrupts it.
template <typename WriteSome> HostError writeWhole(std::string_view text, WriteSome writeSome) {
    // A short write is no failure: what was written is dropped from the front and the rest is
    // tried again.
    while (!text.empty()) {
        const ssize_t written = writeSome(text);
        if (written < 0 && errno == EINTR)
            continue;
        // A write that takes nothing sets no errno and could repeat for ever, so it ends the loop
        // as EIO.
        if (written <= 0)
            return written < 0 ? lastError() : HostError{EIO};
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

// Open-file-description locks where the host has them: unlike the
// process's own record locks, no close of another descriptor of the file
// in this process lets them go. Both kinds see each other, and NFS's lock
// service and Wine's and Samba's Windows locks are record locks.
#ifdef F_OFD_SETLK
constexpr int LOCK_AT_ONCE = F_OFD_SETLK;
constexpr int LOCK_WAITING = F_OFD_SETLKW;
#else
constexpr int LOCK_AT_ONCE = F_SETLK;
constexpr int LOCK_WAITING = F_SETLKW;
#endif

// The whole file, from its start to whatever end (a length of 0).
struct flock wholeFile(short type) {
    // The zeroing also sets l_pid to 0, which open-file-description locks require.
    struct flock whole {};
    whole.l_type = type;
    whole.l_whence = SEEK_SET;
    return whole;
}

} // namespace

std::string errorNumberText(HostError error) { return "errno = " + std::to_string(error.code); }

std::string errorReasonText(HostError error) { return std::strerror(error.code); }

OpenedFile openForReading(const std::string& name) {
    const int descriptor = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    // O_NONBLOCK serves the open alone; left on, a later read that finds no data yet in a pipe
    // would fail instead of waiting.
    if (descriptor >= 0)
        ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    return opened(descriptor);
}

OpenedFile openForWriting(const std::string& name) {
    // The default action of SIGXFSZ ends the process; with it ignored the write fails with EFBIG.
    // The setting holds for the whole process.
    std::signal(SIGXFSZ, SIG_IGN);
    return opened(::open(name.c_str(), O_RDWR | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666));
}

HostError closeFile(FileHandle file) { return ::close(descriptorOf(file)) == 0 ? HostError{} : lastError(); }

FileStatus statusOf(FileHandle file) {
    struct stat status {};
    if (::fstat(descriptorOf(file), &status) != 0)
        return {};
    const FileKind kind = S_ISREG(status.st_mode)   ? FileKind::Regular
                          : S_ISDIR(status.st_mode) ? FileKind::Directory
                                                    : FileKind::Other;
    // Seeking by 0 from the current position moves nothing, and fails on a pipe, which has no
    // position.
    return {kind, ::lseek(descriptorOf(file), 0, SEEK_CUR) >= 0, identityFrom(status)};
}

FileIdentity identityOfName(const std::string& name) {
    struct stat status {};
    // stat follows symbolic links, so a link gives the identity of its target.
    return ::stat(name.c_str(), &status) == 0 ? identityFrom(status) : FileIdentity{};
}

BytesRead readAt(FileHandle file, std::span<char> into, std::uint64_t offset) {
    BytesRead result;
    constexpr auto LAST_OFFSET = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
    // Keeps the offset from turning negative in the cast to off_t; beyond the largest one the read
    // ends without an error.
    while (result.bytes < into.size() && offset + result.bytes <= LAST_OFFSET) {
        const ssize_t got = ::pread(descriptorOf(file), into.data() + result.bytes,
                                    into.size() - result.bytes, static_cast<off_t>(offset + result.bytes));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            result.error = lastError();
        // A result of 0 is the end of the file and leaves the error empty; bytes read before a
        // failure stay counted.
        if (got <= 0)
            break;
        result.bytes += static_cast<std::size_t>(got);
    }
    return result;
}

HostError writeText(FileHandle file, std::string_view text, Fingerprint* written) {
    const HostError error = writeWhole(
        text, [&](std::string_view rest) { return ::write(descriptorOf(file), rest.data(), rest.size()); });
    // The loop shortened its own copy of the view, so `text` is still whole here. After a failure
    // nothing is folded, though part of the text may have reached the file.
    if (written && !error)
        written->fold(text);
    return error;
}

HostError writeByteAt(FileHandle file, char byte, std::uint64_t offset) {
    // One byte cannot be written in part, so the same offset holds for each retry.
    return writeWhole({&byte, 1}, [&](std::string_view rest) {
        return ::pwrite(descriptorOf(file), rest.data(), rest.size(), static_cast<off_t>(offset));
    });
}

HostError emptyFile(FileHandle file) {
    // Cutting the file does not move the position: without the seek, the next write would leave a
    // gap of zeros before it.
    if (::ftruncate(descriptorOf(file), 0) != 0 || ::lseek(descriptorOf(file), 0, SEEK_SET) < 0)
        return lastError();
    return {};
}

HostError flushToDisk(FileHandle file) {
    while (::fdatasync(descriptorOf(file)) != 0) {
        if (errno != EINTR)
            return lastError();
    }
    return {};
}

void startFlushToDisk(FileHandle file) {
#ifdef SYNC_FILE_RANGE_WRITE
    ::sync_file_range(descriptorOf(file), 0, 0, SYNC_FILE_RANGE_WRITE);
#else
    static_cast<void>(file);
#endif
}

LockAttempt lockFile(FileHandle file, bool waiting) {
    // A write lock needs a descriptor open for writing; one from openForReading fails with EBADF.
    struct flock whole = wholeFile(F_WRLCK);
    while (::fcntl(descriptorOf(file), waiting ? LOCK_WAITING : LOCK_AT_ONCE, &whole) != 0) {
        if (errno == EINTR)
            continue;
        // POSIX allows either number for a lock that another holder has.
        if (!waiting && (errno == EAGAIN || errno == EACCES))
            return {true, {}};
        return {false, lastError()};
    }
    return {};
}

void unlockFile(FileHandle file) {
    struct flock whole = wholeFile(F_UNLCK);
    ::fcntl(descriptorOf(file), LOCK_AT_ONCE, &whole);
}

} // namespace secdump
