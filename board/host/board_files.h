// The host's file calls that the simulated board makes: its journal and its
// memory file, opened, locked, written and read. POSIX in
// board_files_posix.cpp, Windows in board_files_win32.cpp, and nowhere else. The
// board stands in for a board maker's library and is built apart from
// hostload, so these calls are its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace board {

// A file descriptor, or a Windows file handle.
using FileHandle = std::intptr_t;
inline constexpr FileHandle NO_FILE = -1;

enum class FileUse {
    Append,    // written only at its end, a whole line a write: the journal
    ReadWrite, // read and written at offsets: the memory file
};

// Opens `path` for `use`, creating it when missing, and takes it only when
// it is a regular file: a FIFO or a device could hold up every call for as
// long as nobody reads it. The open itself never waits, and never takes
// the place of a standard descriptor that the program lacks. NO_FILE on
// failure, with `problem` saying why.
FileHandle openRegularFile(const std::string& path, FileUse use, std::string& problem);
void closeFile(FileHandle file);

enum class LockResult { Locked, Busy, Failed };
// Locks the whole file for this process alone, without waiting; the lock
// goes with the handle, also when the process ends without closing it.
LockResult lockWholeFile(FileHandle file, std::string& problem);

// Nothing when the host cannot say.
std::optional<std::uint64_t> fileSize(FileHandle file);
bool resizeFile(FileHandle file, std::uint64_t bytes);

// Each moves all of its bytes, going on where the host moves fewer than
// asked or a signal interrupts it; false when the host fails. A file opened
// to Append takes its bytes at its end in one write where the host can.
bool appendAll(FileHandle file, std::string_view bytes);
bool writeAllAt(FileHandle file, std::uint64_t offset, const void* bytes, std::size_t count);
bool readAllAt(FileHandle file, std::uint64_t offset, void* bytes, std::size_t count);

} // namespace board
