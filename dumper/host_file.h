// The host's file calls that secdump makes, with one half for each host
// (host_file_posix.cpp, host_file_win32.cpp). A file name is UTF-8 inside
// the program; on Windows it becomes UTF-16 at each call, as the command
// line came, so that every name reaches the file it names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace secdump {

// What a host call that failed left: errno on POSIX, the system's error
// code on Windows; 0 when it did not fail.
struct HostError {
    int code = 0;
    explicit operator bool() const { return code != 0; }
};
// As printed after "cannot write file NAME.  ": "errno = 28" on POSIX, the
// system's own text and its code on Windows.
std::string errorNumberText(HostError error);
// As printed for a reason: strerror's text on POSIX, as above on Windows.
std::string errorReasonText(HostError error);

// An open file: a descriptor on POSIX, a handle on Windows.
using FileHandle = std::intptr_t;
inline constexpr FileHandle NO_FILE = -1;

struct OpenedFile {
    FileHandle file = NO_FILE;
    HostError error; // without a file
};
// For reading its bytes as they stand; a FIFO's writer is not waited for.
OpenedFile openForReading(const std::string& name);
// For reading and writing, not emptied, and created when missing with the
// permissions that the umask leaves of read and write for everyone; never
// a controlling terminal. From here on a write past a file-size limit
// fails, and is reported, instead of stopping the run where it stands.
OpenedFile openForWriting(const std::string& name);
// The close can be where a write is found to have failed.
HostError closeFile(FileHandle file);

// Which file it is, whatever name led to it; all zero for none.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t file = 0;
    bool operator==(const FileIdentity&) const = default;
};
enum class FileKind { Regular, Directory, Other }; // Other also when the host cannot say
struct FileStatus {
    FileKind kind = FileKind::Other;
    bool readsAtOffsets = false; // a pipe or a console cannot
    FileIdentity identity;
};
FileStatus statusOf(FileHandle file);
// The file that `name` leads to now.
FileIdentity identityOfName(const std::string& name);

struct FileRead {
    std::size_t bytes = 0; // fewer than asked for: the file ends first, or a read failed
    HostError error;
};
// The file's bytes as they stand from `offset` on, as far as it reaches.
FileRead readAt(FileHandle file, std::span<char> into, std::uint64_t offset);
// All of `text` where the file stands, each "\n" as the host's line end
// (CR LF on Windows); retried where a signal interrupts it.
HostError writeText(FileHandle file, std::string_view text);
HostError writeByteAt(FileHandle file, char byte, std::uint64_t offset);
// Cut to nothing, and written from the start on.
HostError emptyFile(FileHandle file);

// The file's one exclusive lock, held until unlockFile or the close. On a
// file system without locks (some network and shared folders) no other run
// can hold one either, and it counts as taken.
struct LockAttempt {
    bool heldElsewhere = false; // only when not waiting
    HostError error;
};
LockAttempt lockFile(FileHandle file, bool waiting);
void unlockFile(FileHandle file);

// Opens descriptors 0, 1 and 2 on the null device where they are closed, so
// that no file that the run opens can take the place of a standard stream
// (the listing written into the boot text, say). Called first thing.
void holdStandardDescriptors();
HostError writeStandardOutput(std::string_view text);

// Windows only: UTF-16 from the command line to the program's UTF-8.
std::string utf8Text(std::wstring_view wide);

} // namespace secdump
