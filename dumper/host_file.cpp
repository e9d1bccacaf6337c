/*
 * Puts the host's file calls behind one set of functions on descriptors, with a Windows half and a
 * POSIX half chosen at compile time. A failed open gives a negative descriptor, while closing,
 * cutting, locking and writing return an errno value, 0 for success. Each half supplies readSomeAt
 * and writeSome, which may move fewer bytes than asked; the shared readAt and writeAll at the end
 * repeat them until the work is done, the file ends or an error comes.
 */
#include "host_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <windows.h>
#else
#include <limits>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace secdump {

#ifdef _WIN32
FileStatus statusOf(int descriptor) {
    struct _stat64 status {};
    if (::_fstat64(descriptor, &status) != 0)
        return {};
    const auto type = status.st_mode & _S_IFMT;
    FileStatus result;
    result.kind = type == _S_IFREG   ? FileKind::Regular
                  : type == _S_IFDIR ? FileKind::Directory
                                     : FileKind::Other;
    result.size = static_cast<std::uint64_t>(status.st_size);
    // Pipes and consoles have other types than disk files and cannot be read at offsets.
    result.readsAtOffsets =
        GetFileType(reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor))) == FILE_TYPE_DISK;
    // The C runtime says 1 whatever the file system holds.
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileInformationByHandle(reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor)), &information))
        result.links = information.nNumberOfLinks;
    return result;
}

namespace {
// Of the system's error codes, those that making a file can meet.
int errorNumberOf(DWORD error) {
    // Several system codes fold into one errno value, and a code not listed becomes EIO, so that a
    // failure does not come out as 0.
    switch (error) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_WRITE_PROTECT:
        return EACCES;
    case ERROR_DISK_FULL:
        return ENOSPC;
    default:
        return EIO;
    }
}

// Made by the system's own call, which, unlike the C runtime's open, lets
// the file be removed while it is open: the signal handler removes it so.
int createFile(const std::string& name) {
    const std::wstring path = wideText(name);
    // CREATE_NEW refuses a name that exists, which reaches the caller as EEXIST; a file already
    // there is left as it was.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        errno = errorNumberOf(GetLastError());
        return -1;
    }
    // From here on the descriptor owns the handle, and closing the descriptor closes both.
    const int descriptor = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_TEXT | _O_NOINHERIT);
    if (descriptor < 0) {
        // The cleanup below can change errno, so it is saved first. Without a descriptor nothing
        // else owns the handle, and the file just made is removed again.
        const int error = errno;
        CloseHandle(file);
        DeleteFileW(path.c_str());
        errno = error;
    }
    return descriptor;
}
} // namespace

int openFile(const std::string& name, Access access) {
    // Creation goes its own way here, so the CreateText case below only completes the switch.
    if (access == Access::CreateText)
        return createFile(name);
    int flags = _O_NOINHERIT;
    switch (access) {
    case Access::ReadBytes:
        flags |= _O_RDONLY | _O_BINARY;
        break;
    case Access::ReadWriteText:
        // Created when missing but not emptied: old contents stay until emptyFile or cutFile is
        // called.
        flags |= _O_RDWR | _O_CREAT | _O_TEXT;
        break;
    case Access::WriteText:
        flags |= _O_WRONLY | _O_TEXT;
        break;
    case Access::CreateText:
        break;
    }
    return ::_wopen(wideText(name).c_str(), flags, _S_IREAD | _S_IWRITE);
}

int closeFile(int descriptor) { return ::_close(descriptor) == 0 ? 0 : errno; }

namespace {
// Unlike the POSIX half's pread, this moves the descriptor's position, so a writeSome that follows
// begins where the read ended.
long long readSomeAt(int descriptor, char* into, std::size_t bytes, std::uint64_t offset) {
    if (offset > static_cast<std::uint64_t>(LLONG_MAX)) // past any file's end
        return 0;
    if (::_lseeki64(descriptor, static_cast<long long>(offset), SEEK_SET) < 0)
        return -1;
    // Read as text, a file would end at a Ctrl-Z and lose its CRs.
    const int mode = ::_setmode(descriptor, _O_BINARY);
    // A request above INT_MAX is shortened and readAt asks for the rest: 3221225472 bytes are
    // asked for as 2147483647 and then, if those all came, 1073741825.
    const int got = ::_read(descriptor, into, static_cast<unsigned>(std::min<std::size_t>(bytes, INT_MAX)));
    // Setting the mode back can change errno, and readAt needs the one that the read left.
    const int error = errno;
    if (mode >= 0)
        ::_setmode(descriptor, mode);
    errno = error;
    return got;
}
long long writeSome(int descriptor, const char* text, std::size_t bytes) {
    return ::_write(descriptor, text, static_cast<unsigned>(std::min<std::size_t>(bytes, INT_MAX)));
}
} // namespace

int cutFile(int descriptor, std::uint64_t size) {
    // A size above LLONG_MAX is lowered to it, as the cast would otherwise turn it negative.
    return ::_chsize_s(descriptor, static_cast<long long>(std::min<std::uint64_t>(size, LLONG_MAX)));
}

int emptyFile(int descriptor) {
    if (const int error = cutFile(descriptor, 0))
        return error;
    return ::_lseeki64(descriptor, 0, SEEK_SET) < 0 ? errno : 0;
}

namespace {
// The whole of any file.
constexpr DWORD WHOLE_FILE = MAXDWORD;
} // namespace

int lockFile(int descriptor) {
    OVERLAPPED start{};
    // Waits until the lock is free, as no flag asks for an immediate answer. Both halves of the
    // length are at their maximum, so the range from 0 covers the file however it grows.
    if (!LockFileEx(reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor)), LOCKFILE_EXCLUSIVE_LOCK, 0,
                    WHOLE_FILE, WHOLE_FILE, &start)) {
        const DWORD error = GetLastError();
        // A file system without locks counts as locked, so the caller goes on.
        if (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION)
            return 0;
        return errorNumberOf(error);
    }
    return 0;
}

void unlockFile(int descriptor) {
    OVERLAPPED start{};
    // The range has to be the very one that lockFile took, or the system does not release it.
    UnlockFileEx(reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor)), 0, WHOLE_FILE, WHOLE_FILE, &start);
}

// Ends the text translation for later writes too: "\n" then stays a single byte.
void useBytesAsTheyStand(int descriptor) { ::_setmode(descriptor, _O_BINARY); }

// Windows' C runtime keeps its three descriptors for the standard streams,
// open or not.
void holdStandardDescriptors() {}

std::wstring wideText(std::string_view utf8) {
    // The system's call treats a length of 0 as an error, so empty text is answered here.
    if (utf8.empty())
        return {};
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(std::max(length, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
    return wide;
}

std::string utf8Text(std::wstring_view wide) {
    if (wide.empty())
        return {};
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(std::max(length, 0)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), length, nullptr,
                        nullptr);
    return utf8;
}
#else
namespace {
// Fills in what a stat result can tell. readsAtOffsets keeps its default, since only an open
// descriptor can answer that; statusOf adds it.
FileStatus statusFrom(const struct stat& status) {
    FileStatus result;
    result.kind = S_ISREG(status.st_mode)    ? FileKind::Regular
                  : S_ISDIR(status.st_mode)  ? FileKind::Directory
                  : S_ISFIFO(status.st_mode) ? FileKind::Fifo
                                             : FileKind::Other;
    result.size = static_cast<std::uint64_t>(status.st_size);
    result.links = status.st_nlink;
    result.device = status.st_dev;
    result.inode = status.st_ino;
    // Drops the file type and keeps the permission, set-ID and sticky bits: 0100644 becomes 0644.
    result.permissions = status.st_mode & 07777;
    return result;
}
} // namespace

FileStatus statusOf(int descriptor) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0)
        return {};
    FileStatus result = statusFrom(status);
    // A seek by 0 from the current position moves nothing, but fails on a pipe or a FIFO.
    result.readsAtOffsets = ::lseek(descriptor, 0, SEEK_CUR) >= 0;
    return result;
}

FileStatus statusOfName(int directory, const std::string& name) {
    struct stat status {};
    // A symbolic link is reported as itself, with kind Other, and not as the file it leads to.
    if (::fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return {};
    return statusFrom(status);
}

int openFile(const std::string& name, Access access) {
    switch (access) {
    case Access::ReadBytes: {
        // Without waiting: a FIFO named as the image is refused, not waited on.
        const int descriptor = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        // Only the open was to go without waiting; later reads block as usual.
        if (descriptor >= 0)
            ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
        return descriptor;
    }
    case Access::ReadWriteText:
        return ::open(name.c_str(), O_RDWR | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
    case Access::WriteText:
        return ::open(name.c_str(), O_WRONLY | O_CLOEXEC);
    case Access::CreateText:
        // O_EXCL makes the open fail with EEXIST when the name is taken, even by a symbolic link.
        return ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    }
    return -1;
}

// An O_PATH descriptor cannot be read; it marks the directory for calls such as createFileIn and
// statusOfName.
int openDirectory(const std::string& path) { return ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); }

int createFileIn(int directory, const std::string& name) {
    // Only the owner gets access at creation, unlike the 0666 less umask of openFile.
    return ::openat(directory, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
}

int closeFile(int descriptor) { return ::close(descriptor) == 0 ? 0 : errno; }

namespace {
long long readSomeAt(int descriptor, char* into, std::size_t bytes, std::uint64_t offset) {
    if (offset > static_cast<std::uint64_t>(LLONG_MAX)) // past any file's end
        return 0;
    return ::pread(descriptor, into, bytes, static_cast<off_t>(offset));
}
long long writeSome(int descriptor, const char* text, std::size_t bytes) {
    return ::write(descriptor, text, bytes);
}
} // namespace

int cutFile(int descriptor, std::uint64_t size) {
    // off_t can be narrower than 64 bits, and a size it cannot hold would be cut to another length
    // by the cast.
    if (size > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
        return EFBIG;
    return ::ftruncate(descriptor, static_cast<off_t>(size)) == 0 ? 0 : errno;
}

int emptyFile(int descriptor) {
    if (const int error = cutFile(descriptor, 0))
        return error;
    // Cutting leaves the position where it was; without this seek the next write could start past
    // the end and leave a gap of zeros before it.
    return ::lseek(descriptor, 0, SEEK_SET) < 0 ? errno : 0;
}

int lockFile(int descriptor) {
    while (::flock(descriptor, LOCK_EX) != 0) {
        // A signal ended the wait, not the lock's holder, so the wait starts again.
        if (errno == EINTR)
            continue;
        // These mean that the file has no locking to offer, which counts as success here as on
        // Windows.
        if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL)
            return 0;
        return errno;
    }
    return 0;
}

void unlockFile(int descriptor) { ::flock(descriptor, LOCK_UN); }

void useBytesAsTheyStand(int) {}

void holdStandardDescriptors() {
    // The lowest free descriptor is the one found closed.
    for (int descriptor = 0; descriptor <= 2; ++descriptor)
        if (::fcntl(descriptor, F_GETFD) == -1)
            ::open("/dev/null", O_RDWR);
}
#endif

// Bytes read before an error are kept and counted. A short count with error 0 means that the file
// ended: 100 bytes wanted at offset 40 of a 90-byte file give 50, then 0 at offset 90, and the
// result is 50.
FileRead readAt(int descriptor, std::span<char> into, std::uint64_t offset) {
    FileRead result;
    while (result.bytes < into.size()) {
        const long long got = readSomeAt(descriptor, into.data() + result.bytes, into.size() - result.bytes,
                                         offset + result.bytes);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            result.error = errno;
        if (got <= 0)
            break;
        result.bytes += static_cast<std::size_t>(got);
    }
    return result;
}

int writeAll(int descriptor, std::string_view text) {
    while (!text.empty()) {
        const long long written = writeSome(descriptor, text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        // A write that takes nothing is reported as EIO, since repeating it could loop forever.
        if (written <= 0)
            return written < 0 ? errno : EIO;
        // Goes on with what is left: after 4 of 10 bytes, the next write gets the last 6.
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

} // namespace secdump
