// The COFF image named on secdump's command line, read at offsets with the
// host's own reads, so that every error has its number.
#pragma once

#include "image_source.h"

#include <memory>
#include <string>

namespace secdump {

class ImageFile final : public ImageSource {
public:
    enum class OpenError { None, CannotOpen, NotRepositionable };

    // nullptr with `error` set when the image cannot be opened (a
    // directory cannot), or cannot be read at offsets (a pipe cannot).
    static std::unique_ptr<ImageFile> open(const std::string& path, OpenError& error);
    ~ImageFile() override;
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;

    ImageRead readAt(std::uint64_t offset, std::span<std::uint8_t> into) override;

private:
    explicit ImageFile(int descriptor) : descriptor_(descriptor) {}
    int descriptor_;
};

} // namespace secdump
