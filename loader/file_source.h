// The boot text named on hostload's command line, read straight from the
// file with the host's own reads, so that every error has its number.
#pragma once

#include "byte_source.h"

#include <cstdint>
#include <memory>
#include <string>

namespace hostload {

// What shows that a file was written to: its size and the time of its last
// write, to the host's finest measure.
struct FileState {
    std::uint64_t size = 0;
    std::int64_t writtenSeconds = 0;
    std::int64_t writtenNanoseconds = 0;
    bool operator==(const FileState&) const = default;
};

class FileSource final : public ByteSource {
public:
    enum class OpenError { None, CannotOpen, NotAFile };

    // nullptr when the file cannot be opened for reading or is a directory
    // (CannotOpen), or is a FIFO, a device or anything else that is not a
    // regular file (NotAFile): a stream cannot be known to be whole. The
    // open itself never waits for a FIFO's writer.
    static std::unique_ptr<FileSource> open(const std::string& path, OpenError& error);
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    SourceRead read(std::span<char> into) override;
    // Its size or the time of its last write is not what it was at the open.
    bool changedWhileRead() const override;

private:
    FileSource(int descriptor, const FileState& opened) : descriptor_(descriptor), opened_(opened) {}
    int descriptor_;
    FileState opened_;
    mutable bool changed_ = false;
};

// Opens descriptors 0, 1 and 2 on the null device where they are closed, so
// that no file the program opens later takes their place and receives what
// is meant for standard output. Called first thing.
void holdStandardDescriptors();

// The host's text for an error number.
std::string errorText(int error);

} // namespace hostload
