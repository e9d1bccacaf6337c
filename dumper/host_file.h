// The host's file calls that secdump's image, boot text and listing make,
// one place for POSIX and Windows. Inside the program a file name is UTF-8;
// on Windows it becomes UTF-16 at each call, as the command line came, so
// that every name reaches the file it names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace secdump {

enum class FileKind { Regular, Directory, Fifo, Other };

struct FileStatus {
    FileKind kind = FileKind::Other; // Other also when the host cannot say
    std::uint64_t size = 0;
    std::uint64_t links = 1;  // the names the file has
    std::uint64_t device = 0; // with `inode`, which file it is (POSIX only)
    std::uint64_t inode = 0;
};

FileStatus statusOf(int descriptor);

// open(2) (on Windows _wopen) with these flags; a file it creates has the
// permissions that the umask leaves of read and write for everyone.
int openFile(const std::string& name, int flags);

// Closes a file: 0, or the error number of the close, which can be where a
// write is found to have failed.
int closeFile(int descriptor);

struct FileRead {
    std::size_t bytes = 0; // fewer than asked for: the file ends first, or a read failed
    int error = 0;         // the error number of the read that failed
};

// Fills `into` from `offset` on, as far as the file reaches. On Windows it
// moves the file's position.
FileRead readAt(int descriptor, std::span<char> into, std::uint64_t offset);

// Writes all of `text` where the file stands: 0, or the error number of the
// write that failed.
int writeAll(int descriptor, std::string_view text);

// Empties a file and puts its position at the start: 0, or the error number.
int emptyFile(int descriptor);

#ifdef _WIN32
std::wstring wideText(std::string_view utf8);
std::string utf8Text(std::wstring_view wide);
#endif

} // namespace secdump
