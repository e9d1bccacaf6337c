#include "dsp_memory.h"

#include <algorithm>
#include <array>

namespace board {
namespace {

class MemoryForOneRun final : public DspMemory {
public:
    explicit MemoryForOneRun(std::uint32_t words) : DspMemory(words), cells_(words, 0) {}

    std::optional<std::uint16_t> read(std::uint32_t address) const override {
        if (!contains(address, 1))
            return std::nullopt;
        return cells_[address];
    }

protected:
    bool store(std::uint32_t address, const std::uint16_t* words, std::uint32_t count) override {
        std::copy(words, words + count, cells_.begin() + address);
        return true;
    }

private:
    std::vector<std::uint16_t> cells_;
};

class MemoryInFile final : public DspMemory {
public:
    MemoryInFile(std::uint32_t words, std::unique_ptr<LockedFile> file)
        : DspMemory(words), file_(std::move(file)) {}

    std::optional<std::uint16_t> read(std::uint32_t address) const override {
        std::uint8_t bytes[2] = {0, 0};
        if (!file_ || !contains(address, 1) || !file_->readAt(std::uint64_t{address} * 2, bytes, 2))
            return std::nullopt;
        return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
    }
    void release() override { file_.reset(); }

protected:
    bool store(std::uint32_t address, const std::uint16_t* words, std::uint32_t count) override {
        // Low byte first whatever the host's order, a piece at a time, so
        // that a write of any size needs only this buffer. (Writing the
        // words as they stand would be quicker on most hosts, but would
        // leave the other order's code to hosts that no test runs on.)
        constexpr std::size_t PIECE_BYTES = 8192;
        std::array<std::uint8_t, PIECE_BYTES> bytes; // each piece fills what it writes
        std::uint32_t done = 0;
        while (done < count) {
            const std::uint32_t piece = std::min<std::uint32_t>(count - done, bytes.size() / 2);
            // Taken whole first: the compiler cannot otherwise know that
            // the bytes written are not the words read, and goes a byte
            // at a time.
            std::array<std::uint16_t, PIECE_BYTES / 2> pieceWords;
            std::copy_n(words + done, piece, pieceWords.begin());
            for (std::uint32_t i = 0; i < piece; ++i) {
                bytes[std::size_t{2} * i] = static_cast<std::uint8_t>(pieceWords[i]);
                bytes[std::size_t{2} * i + 1] = static_cast<std::uint8_t>(pieceWords[i] >> 8);
            }
            if (!file_->writeAt((std::uint64_t{address} + done) * 2, bytes.data(), std::size_t{piece} * 2))
                return false;
            done += piece;
        }
        return true;
    }

private:
    std::unique_ptr<LockedFile> file_;
};

} // namespace

std::unique_ptr<DspMemory> makeMemoryForOneRun(std::uint32_t words) {
    return std::make_unique<MemoryForOneRun>(words);
}

std::unique_ptr<DspMemory> openMemoryFile(const std::string& path, std::uint32_t words,
                                          LockedFile::OpenError& error, std::string& problem) {
    auto file = LockedFile::open(path, error, problem);
    if (!file)
        return nullptr;
    const std::uint64_t wanted = std::uint64_t{words} * 2;
    const std::optional<std::uint64_t> size = file->size();
    if (!size) {
        // Taken for empty, a memory that a board of another size wrote would be cut or grown.
        error = LockedFile::OpenError::CannotOpen;
        problem = "its size cannot be read";
        return nullptr;
    }
    if (*size == 0) {
        if (!file->resize(wanted)) {
            error = LockedFile::OpenError::CannotOpen;
            problem = "cannot size it to " + std::to_string(wanted) + " bytes";
            return nullptr;
        }
    } else if (*size != wanted) {
        // Never cut or grow a memory that a board of another size wrote.
        error = LockedFile::OpenError::CannotOpen;
        problem = "it holds " + std::to_string(*size) + " bytes, but EVMDSK54X_MEMORY_WORDS gives " +
                  std::to_string(words) + " words (" + std::to_string(wanted) + " bytes)";
        return nullptr;
    }
    return std::make_unique<MemoryInFile>(words, std::move(file));
}

} // namespace board
