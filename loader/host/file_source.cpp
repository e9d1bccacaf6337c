#include "host/file_source.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>

namespace hostload {
namespace {

// The piece the second reading reads at a time: as large as the reader's
// own reads, so that it costs about one more reading of the text.
constexpr std::size_t SECOND_READING_PIECE = 131072;

SecondReading failed(int error) { return {SecondReading::Verdict::Failed, errorText(error)}; }

// A COFF image's file header, and the version identifiers that a linker
// writes in its first two bytes, low byte first: 0x00C1 for the COFF1
// section-header layout, 0x00C2 for COFF2.
constexpr std::size_t COFF_FILE_HEADER_SIZE = 22;
constexpr std::uint16_t COFF1_VERSION_ID = 0x00C1;
constexpr std::uint16_t COFF2_VERSION_ID = 0x00C2;

// What the COFF image that `file` begins with is ("a COFF2 image (its
// version identifier is 0x00C2)"), if it begins with a whole file header
// whose version identifier is one of those. No boot text is taken for an
// image: its second byte would be a NUL, which no boot text holds. A file
// that cannot be read here is left to the reader, which says why.
std::optional<std::string> coffImageAtStart(HostFile file) {
    std::array<char, COFF_FILE_HEADER_SIZE> header{};
    for (std::size_t got = 0; got < header.size();) {
        const HostRead read = readAt(file, got, std::span(header).subspan(got));
        if (read.error != 0 || read.bytes == 0)
            return std::nullopt;
        got += read.bytes;
    }
    const auto versionId = static_cast<std::uint16_t>(static_cast<unsigned char>(header[0]) |
                                                      static_cast<unsigned char>(header[1]) << 8);
    if (versionId == COFF1_VERSION_ID)
        return "a COFF1 image (its version identifier is 0x00C1)";
    if (versionId == COFF2_VERSION_ID)
        return "a COFF2 image (its version identifier is 0x00C2)";
    return std::nullopt;
}

} // namespace

std::variant<std::unique_ptr<FileSource>, FileSource::OpenError> FileSource::open(const std::string& path) {
    const OpenedFile opened = openForReading(path);
    const FileKind kind = opened.file == NO_FILE ? FileKind::Other : kindOf(opened.file);
    if (kind == FileKind::Regular) {
        auto image = coffImageAtStart(opened.file);
        if (!image)
            return std::unique_ptr<FileSource>(new FileSource(opened.file));
        closeFile(opened.file);
        return OpenError{OpenError::Kind::CoffImage, std::move(*image)};
    }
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
    // From its own count, not the file's position: the look at the file's
    // start in open() leaves that elsewhere on some hosts.
    const HostRead got = readAt(file_, bytesHandedOut_, into);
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
