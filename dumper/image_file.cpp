#include "image_file.h"

#include "host_file.h"

#include <algorithm>
#include <fcntl.h>
#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace secdump {
namespace {

#ifdef _WIN32
int openForReading(const std::string& path) { return openFile(path, _O_RDONLY | _O_BINARY); }
bool isRepositionable(int descriptor) {
    return GetFileType(reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor))) == FILE_TYPE_DISK;
}
#else
// Without waiting: a FIFO named as the image is refused, not waited on.
int openForReading(const std::string& path) {
    const int descriptor = openFile(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor >= 0)
        ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    return descriptor;
}
bool isRepositionable(int descriptor) { return ::lseek(descriptor, 0, SEEK_CUR) >= 0; }
#endif

} // namespace

std::unique_ptr<ImageFile> ImageFile::open(const std::string& path, OpenError& error) {
    const int descriptor = openForReading(path);
    error = descriptor < 0 ? OpenError::CannotOpen : OpenError::None;
    const FileKind kind = descriptor < 0 ? FileKind::Other : statusOf(descriptor).kind;
    // A directory opens on some hosts, then fails at the first read.
    if (descriptor >= 0 && kind == FileKind::Directory)
        error = OpenError::CannotOpen;
    else if (descriptor >= 0 && !isRepositionable(descriptor))
        error = OpenError::NotRepositionable;
    // A device reads as whatever it gives, /dev/zero as an image without
    // sections and /dev/urandom without end.
    else if (descriptor >= 0 && kind != FileKind::Regular)
        error = OpenError::NotRegular;
    if (error == OpenError::None)
        return std::unique_ptr<ImageFile>(new ImageFile(descriptor));
    if (descriptor >= 0)
        closeFile(descriptor);
    return nullptr;
}

ImageFile::ImageFile(int descriptor)
    : descriptor_(descriptor), window_(std::make_unique_for_overwrite<std::uint8_t[]>(WINDOW_SIZE)) {}

ImageFile::~ImageFile() { closeFile(descriptor_); }

ImageRead ImageFile::readAt(std::uint64_t offset, std::span<std::uint8_t> into) {
    if (into.size() > WINDOW_SIZE)
        return readFully(offset, into);
    const bool inWindow = offset >= windowOffset_ && offset - windowOffset_ + into.size() <= windowBytes_;
    if (!inWindow) {
        const ImageRead filled = readFully(offset, {window_.get(), WINDOW_SIZE});
        windowOffset_ = offset;
        windowBytes_ = filled.bytes;
        windowError_ = filled.error;
    }
    const std::size_t bytes = std::min<std::uint64_t>(into.size(), windowBytes_ - (offset - windowOffset_));
    std::copy_n(window_.get() + (offset - windowOffset_), bytes, into.begin());
    return {bytes, bytes < into.size() ? windowError_ : 0};
}

ImageRead ImageFile::readFully(std::uint64_t offset, std::span<std::uint8_t> into) {
    const FileRead got =
        secdump::readAt(descriptor_, {reinterpret_cast<char*>(into.data()), into.size()}, offset);
    return {got.bytes, got.error};
}

} // namespace secdump
