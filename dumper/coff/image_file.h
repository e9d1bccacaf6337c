// The COFF image named on secdump's command line, read at offsets with the
// host's own reads, so that every error has its number. It reads ahead a
// window at a time: the walk asks for a block of 4000 bytes at a time, and
// a read call for each would cost more than the copying.
//
// Every byte read is folded into a fingerprint, and the ranges read are
// kept, so that readAgain() can tell whether the image is still what the
// walk read: a same-size rewrite within one tick of the file system's
// clock changes no time stamp, but it changes the bytes.
#pragma once

#include "coff/image_source.h"
#include "host/file_fingerprint.h"
#include "host/host_file.h"

#include <memory>
#include <string>
#include <vector>

namespace secdump {

class ImageFile final : public ImageSource {
public:
    enum class OpenError { None, CannotOpen, Directory, NotRepositionable, NotRegular };
    struct Opened {
        std::unique_ptr<ImageFile> file;
        // Without a file: it cannot be opened (with the open's error), is a
        // directory, cannot be read at offsets (a pipe cannot), or is not a
        // regular file (a device).
        OpenError error = OpenError::None;
        HostError openError;
    };
    static Opened open(const std::string& path);
    ~ImageFile() override;
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;

    BytesRead readAt(std::uint64_t offset, std::span<std::uint8_t> into) override;
    std::optional<ImageProblem> readAgain() override;

    // 65 blocks of 2000 words to a read call. (On an image of 16 MB a read for
    // every block took a tenth longer; windows of 64 KiB to 1 MiB ran alike.)
    static constexpr std::size_t WINDOW_SIZE = std::size_t{256} * 1024;
    // What a read away from the window takes: a few section headers.
    static constexpr std::size_t FIRST_FILL = 512;

private:
    explicit ImageFile(FileHandle file);
    // Reads from the file, and folds what it read into the fingerprint.
    BytesRead fill(std::uint64_t offset, std::span<std::uint8_t> into);

    FileHandle file_;
    Fingerprint fingerprint_; // of every byte read
    struct Range {
        std::uint64_t offset;
        std::uint64_t bytes;
    };
    std::vector<Range> ranges_; // read, in the order read; those that follow on one another as one
    std::unique_ptr<std::uint8_t[]> window_; // WINDOW_SIZE bytes of the image from windowOffset_ on
    std::uint64_t windowOffset_ = 0;
    std::size_t windowBytes_ = 0; // how many of them the image holds
    HostError windowError_;       // of the read that ended the window short, if one failed
};

} // namespace secdump
