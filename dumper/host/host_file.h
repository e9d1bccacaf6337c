// The host's file calls that secdump makes on its image and its boot text,
// with one half for each host (host_file_posix.cpp, host_file_win32.cpp). A
// file name is UTF-8 inside the program; on Windows it becomes UTF-16 at
// each call, as the command line came, so that every name reaches the file
// it names.
#pragma once

#include "host/host_error.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace secdump {

class Fingerprint;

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

// The file's bytes as they stand from `offset` on, as far as it reaches.
BytesRead readAt(FileHandle file, std::span<char> into, std::uint64_t offset);
// All of `text` where the file stands, each "\n" as the host's line end
// (CR LF on Windows); retried where a signal interrupts it. The bytes as
// they reach the file are folded into `written`, when there is one.
HostError writeText(FileHandle file, std::string_view text, Fingerprint* written);
HostError writeByteAt(FileHandle file, char byte, std::uint64_t offset);
// Cut to nothing, and written from the start on.
HostError emptyFile(FileHandle file);
// Puts what was written on the disk, as far as the disk says: the file's
// bytes and what it takes to read them back (its size), not its times.
HostError flushToDisk(FileHandle file);
// Starts putting what was written on the disk, without waiting for it,
// where the host can (Linux): the flush then has less left to wait for.
void startFlushToDisk(FileHandle file);

// The file's one exclusive lock, over all of it, held until unlockFile or
// the close: a record lock, which the locks of other hosts on a shared
// file see (NFS's lock service, Wine's and Samba's Windows locks). A file
// system that keeps no locks gives an error; one whose clients each keep
// their own cannot be told from a local disk.
struct LockAttempt {
    bool heldElsewhere = false; // only when not waiting
    HostError error;
};
LockAttempt lockFile(FileHandle file, bool waiting);
void unlockFile(FileHandle file);

} // namespace secdump
