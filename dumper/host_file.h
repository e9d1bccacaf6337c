// The host's file calls that secdump makes, one place for POSIX and Windows:
// opening a file and telling its kind, reading and writing it (retried
// when a signal interrupts them), emptying and closing it, and holding
// descriptors 0-2. Inside the program a file name is UTF-8; on Windows it
// becomes UTF-16 at each call, as the command line came, so that every name
// reaches the file it names. (The signal handler makes its own calls:
// signal_cleanup.cpp.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace secdump {

// What a file is opened for; no descriptor is inherited by another program.
enum class Access {
    ReadBytes,     // reading, the bytes as they stand; a FIFO's writer is not waited for
    ReadWriteText, // reading and writing as text, created when missing; never a controlling terminal
    WriteText,     // writing alone, as text; a FIFO waits for its reader
    CreateText,    // reading and writing as text, made by this open or not at all
};
// As text, each "\n" written is the host's line end: CR LF on Windows.

// -1 with errno set when it cannot be opened. A file that is created has
// the permissions that the umask leaves of read and write for everyone.
int openFile(const std::string& name, Access access);

enum class FileKind { Regular, Directory, Fifo, Other }; // Fifo on POSIX only

struct FileStatus {
    FileKind kind = FileKind::Other; // Other also when the host cannot say
    bool readsAtOffsets = false;     // a pipe or a console cannot
    std::uint64_t size = 0;
    std::uint64_t links = 1;  // the names the file has
    std::uint64_t device = 0; // with `inode`, which file it is (POSIX only)
    std::uint64_t inode = 0;
    unsigned permissions = 0; // the mode's permission bits (POSIX only)
};

FileStatus statusOf(int descriptor);

#ifndef _WIN32
// A directory, for the calls relative to it: -1 with errno set.
int openDirectory(const std::string& path);
// `name` in `directory`, made by this open or not at all, readable and
// writable by its owner alone.
int createFileIn(int directory, const std::string& name);
// What `name` in `directory` is, a link as a link; Other when nothing is.
FileStatus statusOfName(int directory, const std::string& name);
#endif

// Closes a file: 0, or the error number of the close, which can be where a
// write is found to have failed.
int closeFile(int descriptor);

struct FileRead {
    std::size_t bytes = 0; // fewer than asked for: the file ends first, or a read failed
    int error = 0;         // the error number of the read that failed
};

// Fills `into` with the file's bytes as they stand from `offset` on, as far
// as the file reaches, also from a file opened as text. On Windows it moves
// the file's position.
FileRead readAt(int descriptor, std::span<char> into, std::uint64_t offset);

// Writes all of `text` where the file stands: 0, or the error number of the
// write that failed.
int writeAll(int descriptor, std::string_view text);

// Empties a file and puts its position at the start: 0, or the error number.
int emptyFile(int descriptor);
// Cuts a file to its first `size` bytes: 0, or the error number.
int cutFile(int descriptor, std::uint64_t size);

// Waits for the file's one exclusive lock, which runs take to change a file
// that they share, and holds it until unlockFile (or the file's close): 0,
// or the error number. On Windows no other process can read or write the
// file meanwhile. On a file system without locks (some network and shared
// folders) no other run can hold one either, and the run goes on without.
int lockFile(int descriptor);
void unlockFile(int descriptor);

// From here on the file's bytes are read and written as they stand, also
// one opened as text (on POSIX hosts they always are).
void useBytesAsTheyStand(int descriptor);

// Opens descriptors 0, 1 and 2 on the null device where they are closed, so
// that no file that the run opens can take the place of a standard stream
// (the listing written into the boot text, say). Called first thing.
void holdStandardDescriptors();

#ifdef _WIN32
std::wstring wideText(std::string_view utf8);
std::string utf8Text(std::wstring_view wide);
#endif

} // namespace secdump
