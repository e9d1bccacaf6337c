#include "file_source.h"

#include <cerrno>

namespace hostload {

std::unique_ptr<FileSource> FileSource::open(const std::string& path, OpenError& error) {
    error = {OpenError::Kind::CannotOpen, 0};
    const int descriptor = openForReading(path, error.number);
    if (descriptor < 0)
        return nullptr;
    const FileStatus status = statusOf(descriptor);
    if (status.kind != FileKind::Regular) {
        // A directory opens on some hosts, then fails at the first read.
        error = status.kind == FileKind::Directory ? OpenError{OpenError::Kind::CannotOpen, EISDIR}
                                                   : OpenError{OpenError::Kind::NotAFile, 0};
        closeFile(descriptor);
        return nullptr;
    }
    error = {};
    return std::unique_ptr<FileSource>(new FileSource(descriptor, status.state));
}

FileSource::~FileSource() { closeFile(descriptor_); }

bool FileSource::changedWhileRead() const {
    if (!changed_) {
        // A file that can no longer be looked at may have changed as well.
        const FileStatus now = statusOf(descriptor_);
        changed_ = now.kind != FileKind::Regular || now.state != opened_;
    }
    return changed_;
}

SourceRead FileSource::read(std::span<char> into) { return readSome(descriptor_, into); }

} // namespace hostload
