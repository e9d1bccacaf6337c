// The boot text named on hostload's command line, read straight from the
// file with the host's own reads, so that every error has the host's
// reason; and read a second time, so that a text that changed while it was
// read is known by its bytes, whatever its time stamps say.
#pragma once

#include "host/file_calls.h"
#include "host/fingerprint.h"
#include "text/byte_source.h"

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

namespace hostload {

class FileSource final : public ByteSource {
public:
    // Why a file is not taken as a boot text.
    struct OpenError {
        enum class Kind { CannotOpen, NotAFile, CoffImage };
        Kind kind = Kind::CannotOpen;
        // CannotOpen: the host's reason, the same on every host for a
        // directory; CoffImage: the image's layout and version identifier.
        std::string reason;
    };

    // The file; or CannotOpen when it cannot be opened for reading or is a
    // directory, NotAFile when it is a FIFO, a device or anything else that
    // is not a regular file: a stream cannot be read a second time. The
    // open itself never waits for a FIFO's writer. CoffImage when the file
    // begins with a whole COFF file header whose version identifier is one
    // that a linker writes: the image named where its boot text was meant.
    static std::variant<std::unique_ptr<FileSource>, OpenError> open(const std::string& path);
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    // Every byte handed out is counted and fingerprinted, and the end of
    // the file, once a read finds it, noted.
    SourceRead read(std::span<char> into) override;
    // The file read again from its start through as many bytes, a piece at
    // a time (never the whole file in memory), and fingerprinted again.
    SecondReading readAgain() override;

private:
    explicit FileSource(HostFile file) : file_(file) {}
    HostFile file_;
    Fingerprint handedOut_;
    std::uint64_t bytesHandedOut_ = 0;
    bool endFound_ = false;
};

} // namespace hostload
