// The host's file calls that hostload makes, POSIX and Windows side by
// side in one place: a file opened for reading without waiting, what kind
// of file a descriptor or a path is, reads that go on when a signal
// interrupts them, and descriptors 0-2 held. A name is UTF-8 here; on
// Windows it becomes UTF-16 at the call.
#pragma once

#include "byte_source.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace hostload {

enum class FileKind { Missing, Regular, Directory, Other };

// What shows that a file was written to: its size and the time of its last
// write, to the host's finest measure.
struct FileState {
    std::uint64_t size = 0;
    std::int64_t writtenSeconds = 0;
    std::int64_t writtenNanoseconds = 0;
    bool operator==(const FileState&) const = default;
};

struct FileStatus {
    FileKind kind = FileKind::Other; // Other also when the host cannot say
    FileState state;                 // of a regular file
};

// A descriptor open for reading, or -1 with `error` set to the host's error
// number (EISDIR for a directory, on every host). It never waits: the open
// of a FIFO that has no writer would wait for one.
int openForReading(const std::string& path, int& error);
FileStatus statusOf(int descriptor);
// What a path names, following links.
FileKind kindAt(const std::filesystem::path& path);
// Some of `into`, read again when a signal interrupted the read; no bytes
// and no error at the end of the file.
SourceRead readSome(int descriptor, std::span<char> into);
void closeFile(int descriptor);

// Opens descriptors 0, 1 and 2 on the null device where they are closed, so
// that no file the program opens later takes their place and receives what
// is meant for standard output. Called first thing.
void holdStandardDescriptors();

// The host's text for an error number.
std::string errorText(int error);

} // namespace hostload
