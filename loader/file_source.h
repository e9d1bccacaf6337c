// The boot text named on hostload's command line, read straight from the
// file with the host's own reads, so that every error has its number.
#pragma once

#include "byte_source.h"
#include "file_calls.h"

#include <memory>
#include <string>

namespace hostload {

class FileSource final : public ByteSource {
public:
    // Why a file is not taken as a boot text.
    struct OpenError {
        enum class Kind { None, CannotOpen, NotAFile };
        Kind kind = Kind::None;
        int number = 0; // CannotOpen: the host's error number, EISDIR for a directory
    };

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

} // namespace hostload
