#include "coff/image_file.h"

#include <algorithm>
#include <cstring>

namespace secdump {

namespace {

ImageFile::OpenError whyNotAnImage(const FileStatus& status) {
    using OpenError = ImageFile::OpenError;
    // A directory opens on some hosts, then fails at the first read.
    if (status.kind == FileKind::Directory)
        return OpenError::Directory;
    if (!status.readsAtOffsets)
        return OpenError::NotRepositionable;
    // A device reads as whatever it gives, /dev/zero as an image without
    // sections and /dev/urandom without end.
    if (status.kind != FileKind::Regular)
        return OpenError::NotRegular;
    return OpenError::None;
}

} // namespace

ImageFile::Opened ImageFile::open(const std::string& path) {
    const OpenedFile opened = openForReading(path);
    if (opened.error)
        return {nullptr, OpenError::CannotOpen, opened.error};
    if (const OpenError error = whyNotAnImage(statusOf(opened.file)); error != OpenError::None) {
        closeFile(opened.file);
        return {nullptr, error, {}};
    }
    return {std::unique_ptr<ImageFile>(new ImageFile(opened.file)), OpenError::None, {}};
}

ImageFile::ImageFile(FileHandle file)
    : file_(file), window_(std::make_unique_for_overwrite<std::uint8_t[]>(WINDOW_SIZE)) {}

ImageFile::~ImageFile() { closeFile(file_); }

BytesRead ImageFile::readAt(std::uint64_t offset, std::span<std::uint8_t> into) {
    if (into.size() > WINDOW_SIZE)
        return fill(offset, into);
    const bool inWindow = offset >= windowOffset_ && offset - windowOffset_ + into.size() <= windowBytes_;
    if (!inWindow) {
        // A read that begins in the window or at its end keeps the window's
        // rest and reads on from its end: a walk forward reads each byte
        // once, in one range. Each read on takes twice the window before,
        // and a read elsewhere (back to the next section header) a little,
        // so that the bytes read beyond those asked for stay a share of
        // them and a few per section, however many sections lie apart.
        const std::uint64_t windowEnd = windowOffset_ + windowBytes_;
        const bool readsOn = windowBytes_ > 0 && offset >= windowOffset_ && offset <= windowEnd;
        const std::size_t kept = readsOn ? static_cast<std::size_t>(windowEnd - offset) : 0;
        const std::size_t wanted =
            std::max(into.size(), readsOn ? std::min(2 * windowBytes_, WINDOW_SIZE) : FIRST_FILL);
        std::memmove(window_.get(), window_.get() + (windowBytes_ - kept), kept);
        const BytesRead filled = fill(offset + kept, {window_.get() + kept, wanted - kept});
        windowOffset_ = offset;
        windowBytes_ = kept + filled.bytes;
        windowError_ = filled.error;
    }
    const std::size_t bytes = std::min<std::uint64_t>(into.size(), windowBytes_ - (offset - windowOffset_));
    std::copy_n(window_.get() + (offset - windowOffset_), bytes, into.begin());
    return {bytes, bytes < into.size() ? windowError_ : HostError{}};
}

BytesRead ImageFile::fill(std::uint64_t offset, std::span<std::uint8_t> into) {
    const std::span<char> bytes{reinterpret_cast<char*>(into.data()), into.size()};
    const BytesRead got = secdump::readAt(file_, bytes, offset);
    fingerprint_.fold(bytes.first(got.bytes));
    if (!ranges_.empty() && ranges_.back().offset + ranges_.back().bytes == offset)
        ranges_.back().bytes += got.bytes;
    else if (got.bytes > 0)
        ranges_.push_back({offset, got.bytes});
    return got;
}

std::optional<ImageProblem> ImageFile::readAgain() {
    Fingerprint again;
    windowBytes_ = 0; // the window is read into
    for (const Range& range : ranges_) {
        const BytesFolded got = foldFileBytes(again, file_, range.offset, range.bytes,
                                              {reinterpret_cast<char*>(window_.get()), WINDOW_SIZE});
        if (got.error)
            return ImageProblem{"its second reading", ReadFailed{range.offset + got.bytes, got.error}};
    }
    // Fewer bytes (an image cut shorter since) are another fingerprint too.
    if (!(again == fingerprint_))
        return ImageProblem{"", ImageChanged{}};
    return std::nullopt;
}

} // namespace secdump
