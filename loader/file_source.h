// The boot text named on hostload's command line, read straight from the
// file with the host's own reads, so that every error has its number.
#pragma once

#include "byte_source.h"

#include <memory>
#include <string>

namespace hostload {

class FileSource final : public ByteSource {
public:
    // nullptr when the file cannot be opened for reading, or is a directory.
    static std::unique_ptr<FileSource> open(const std::string& path);
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    SourceRead read(std::span<char> into) override;

private:
    explicit FileSource(int descriptor) : descriptor_(descriptor) {}
    int descriptor_;
};

// Opens descriptors 0, 1 and 2 on the null device where they are closed, so
// that no file the program opens later takes their place and receives what
// is meant for standard output. Called first thing.
void holdStandardDescriptors();

// The host's text for an error number.
std::string errorText(int error);

} // namespace hostload
