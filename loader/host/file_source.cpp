#include "host/file_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace hostload {
namespace {

// The piece the second reading reads at a time: as large as the reader's
// own reads, so that it costs about one more reading of the text.
constexpr std::size_t SECOND_READING_PIECE = 131072;

SecondReading failed(int error) { return {SecondReading::Verdict::Failed, errorText(error)}; }

} // namespace

std::variant<std::unique_ptr<FileSource>, FileSource::OpenError> FileSource::open(const std::string& path) {
    const OpenedFile opened = openForReading(path);
    const FileKind kind = opened.file == NO_FILE ? FileKind::Other : kindOf(opened.file);
    if (kind == FileKind::Regular)
        return std::unique_ptr<FileSource>(new FileSource(opened.file));
    if (opened.file != NO_FILE)
        closeFile(opened.file);
    // A directory opens on some hosts, then fails at the first read; others
    // will not open one at all.
    if (opened.directory || kind == FileKind::Directory)
        return OpenError{OpenError::Kind::CannotOpen, std::strerror(EISDIR)};
    if (opened.file == NO_FILE)
        return OpenError{OpenError::Kind::CannotOpen, errorText(opened.error)};
    return OpenError{OpenError::Kind::NotAFile, {}};
}

FileSource::~FileSource() { closeFile(file_); }

SourceRead FileSource::read(std::span<char> into) {
    const HostRead got = readSome(file_, into);
    if (got.error != 0)
        return {0, errorText(got.error)};
    handedOut_.add(into.first(got.bytes));
    bytesHandedOut_ += got.bytes;
    endFound_ = endFound_ || (got.bytes == 0 && !into.empty());
    return {got.bytes, {}};
}

SecondReading FileSource::readAgain() {
    const auto piece = std::make_unique_for_overwrite<char[]>(SECOND_READING_PIECE);
    Fingerprint again;
    std::uint64_t offset = 0;
    while (offset < bytesHandedOut_) {
        const auto wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(SECOND_READING_PIECE, bytesHandedOut_ - offset));
        const HostRead got = readAt(file_, offset, {piece.get(), wanted});
        if (got.error != 0)
            return failed(got.error);
        if (got.bytes == 0) // shorter now
            return {SecondReading::Verdict::Changed, {}};
        again.add({piece.get(), got.bytes});
        offset += got.bytes;
    }
    if (again.value() != handedOut_.value())
        return {SecondReading::Verdict::Changed, {}};
    if (endFound_) {
        // A byte more than the text had is a longer text: a writer's, say,
        // that had not yet written its end when the first reading met it.
        char after = 0;
        const HostRead got = readAt(file_, offset, {&after, 1});
        if (got.error != 0)
            return failed(got.error);
        if (got.bytes != 0)
            return {SecondReading::Verdict::Changed, {}};
    }
    return {};
}

} // namespace hostload
