#include "image_file.h"

#include "host_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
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
int openForReading(const char* path) { return ::_open(path, _O_RDONLY | _O_BINARY); }
bool isRepositionable(int descriptor) {
    return GetFileType(reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor))) == FILE_TYPE_DISK;
}
long long readSomeAt(int descriptor, std::uint8_t* into, std::size_t bytes, std::uint64_t offset) {
    if (::_lseeki64(descriptor, static_cast<long long>(offset), SEEK_SET) < 0)
        return -1;
    return ::_read(descriptor, into, static_cast<unsigned>(std::min<std::size_t>(bytes, INT_MAX)));
}
#else
// Without waiting: a FIFO named as the image is refused, not waited on.
int openForReading(const char* path) {
    const int descriptor = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor >= 0)
        ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    return descriptor;
}
bool isRepositionable(int descriptor) { return ::lseek(descriptor, 0, SEEK_CUR) >= 0; }
long long readSomeAt(int descriptor, std::uint8_t* into, std::size_t bytes, std::uint64_t offset) {
    if (offset > static_cast<std::uint64_t>(LLONG_MAX)) // past any file's end
        return 0;
    return ::pread(descriptor, into, bytes, static_cast<off_t>(offset));
}
#endif

} // namespace

std::unique_ptr<ImageFile> ImageFile::open(const std::string& path, OpenError& error) {
    const int descriptor = openForReading(path.c_str());
    error = descriptor < 0 ? OpenError::CannotOpen : OpenError::None;
    // A directory opens on some hosts, then fails at the first read.
    if (descriptor >= 0 && fileKindOf(descriptor) == FileKind::Directory)
        error = OpenError::CannotOpen;
    else if (descriptor >= 0 && !isRepositionable(descriptor))
        error = OpenError::NotRepositionable;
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
    ImageRead result;
    while (result.bytes < into.size()) {
        const long long got = readSomeAt(descriptor_, into.data() + result.bytes, into.size() - result.bytes,
                                         offset + result.bytes);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            result.error = errno;
        if (got <= 0)
            break;
        result.bytes += static_cast<std::size_t>(got);
    }
    return result;
}

} // namespace secdump
