// The host's file calls that hostload makes, behind a few functions whose
// halves are file_calls_posix.cpp and file_calls_win32.cpp: a file opened
// for reading without waiting and the kind it is, reads from where the last
// one ended or from an offset, what a path names, descriptors 0-2 held and
// standard output written, and the host's text for its errors: every look
// hostload takes at a file, and its one write. A name is UTF-8 here; on
// Windows it becomes UTF-16 at the call. An error is the host's own number:
// errno on POSIX, the Win32 error code on Windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace hostload {

enum class FileKind { Regular, Directory, Other };

// An open file: a descriptor on POSIX, a handle on Windows.
using HostFile = std::intptr_t;
inline constexpr HostFile NO_FILE = -1;

struct OpenedFile {
    HostFile file = NO_FILE;
    int error = 0;          // when there is no file
    bool directory = false; // the path names a directory, which Windows will not open at all
};

// Opened for reading without waiting (the open of a FIFO that has no writer
// would wait for one), and such that others may write, replace or delete
// the file meanwhile: on Windows the handle shares all three.
OpenedFile openForReading(const std::string& path);
// Other also when the host cannot say.
FileKind kindOf(HostFile file);
void closeFile(HostFile file);

struct HostRead {
    std::size_t bytes = 0; // none, with no error: the end of the file
    int error = 0;
};

// Some of `into`, from where the last read ended, read again when a signal
// interrupted the read.
HostRead readSome(HostFile file, std::span<char> into);
// Some of `into`, from `offset` on. On Windows it also moves the file's
// position, which readSome reads from: make it after the last readSome.
HostRead readAt(HostFile file, std::uint64_t offset, std::span<char> into);

// What a path names, following links, by the host's own call; `error` is
// set instead when the host cannot look at it (no such file, a link loop, a
// directory on the way that may not be searched).
struct PathLook {
    FileKind kind = FileKind::Other;
    int error = 0;
};
PathLook lookAt(const std::filesystem::path& path);
// Whether two paths lead to one file (its device and inode; on Windows its
// volume and file index); false when either cannot be looked at.
bool sameFile(const std::filesystem::path& one, const std::filesystem::path& other);

// Opens descriptors 0 and 1 on the null device where they are closed, so
// that no file the program opens later takes their place: read as its
// input, or written over with its output. A closed descriptor 2 goes to the
// first file opened, which hostload always opens for reading (the boot
// text; on the way to the driver, the directory to come back to): nothing
// written to standard error can reach a file. Called first thing.
void holdStandardDescriptors();

// All of `bytes` onto standard output with the host's plain write, each LF
// as the host's line end (CR LF on Windows): 0, or the host's error number.
// Safe in a signal handler: it allocates nothing and takes no lock.
int writeStandardOutput(std::string_view bytes) noexcept;
// Whether standard error leads to the file, pipe or terminal that standard
// output does (`2>&1`, or both on the user's terminal), where a line on
// standard error would otherwise continue a line that standard output left
// open; false where the host cannot tell.
bool standardErrorSharesStandardOutput();
// Whether the C runtime's own standard output holds bytes it has not
// written yet (a driver's printf), which must follow what hostload printed
// before the call; false where the host cannot tell.
bool cStandardOutputHoldsBytes();

// The host's text for one of its error numbers.
std::string errorText(int error);

} // namespace hostload
