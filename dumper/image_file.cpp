/*
 * Opens the image and serves reads at offsets through a window of its bytes kept in memory. open
 * checks the descriptor before it makes the object, which then owns and closes it. readAt answers
 * from the window, refilling it when needed, and sends reads larger than the window straight to
 * readFully.
 */
#include "image_file.h"

#include "host_file.h"

#include <algorithm>

namespace secdump {

namespace {

ImageFile::OpenError whyNotAnImage(const FileStatus& status) {
    using OpenError = ImageFile::OpenError;
    // A directory opens on some hosts, then fails at the first read.
    if (status.kind == FileKind::Directory)
        return OpenError::CannotOpen;
    // Asked before the test for a regular file, so that a pipe is reported as NotRepositionable.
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
    const int descriptor = openFile(path, Access::ReadBytes);
    if (descriptor < 0)
        return {nullptr, OpenError::CannotOpen};
    if (const OpenError error = whyNotAnImage(statusOf(descriptor)); error != OpenError::None) {
        closeFile(descriptor);
        return {nullptr, error};
    }
    return {std::unique_ptr<ImageFile>(new ImageFile(descriptor)), OpenError::None};
}

ImageFile::ImageFile(int descriptor)
    : descriptor_(descriptor), window_(std::make_unique_for_overwrite<std::uint8_t[]>(WINDOW_SIZE)) {}

ImageFile::~ImageFile() { closeFile(descriptor_); }

ImageRead ImageFile::readAt(std::uint64_t offset, std::span<std::uint8_t> into) {
    if (into.size() > WINDOW_SIZE)
        return readFully(offset, into);
    // With 500 bytes held from offset 1000, 20 bytes at 1490 would need 510, so the window is
    // filled again from 1490.
    const bool inWindow = offset >= windowOffset_ && offset - windowOffset_ + into.size() <= windowBytes_;
    if (!inWindow) {
        const ImageRead filled = readFully(offset, {window_.get(), WINDOW_SIZE});
        windowOffset_ = offset;
        windowBytes_ = filled.bytes;
        windowError_ = filled.error;
    }
    const std::size_t bytes = std::min<std::uint64_t>(into.size(), windowBytes_ - (offset - windowOffset_));
    std::copy_n(window_.get() + (offset - windowOffset_), bytes, into.begin());
    // The error of the last fill matters only to a read that comes up short; one served in full
    // reports 0.
    return {bytes, bytes < into.size() ? windowError_ : 0};
}

ImageRead ImageFile::readFully(std::uint64_t offset, std::span<std::uint8_t> into) {
    const FileRead got =
        secdump::readAt(descriptor_, {reinterpret_cast<char*>(into.data()), into.size()}, offset);
    return {got.bytes, got.error};
}

} // namespace secdump
