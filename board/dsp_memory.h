// The DSP's memory: 16-bit words, kept for one run or in a memory file.
#pragma once

#include "host/locked_file.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace board {

class DspMemory {
public:
    explicit DspMemory(std::uint32_t words) : words_(words) {}
    virtual ~DspMemory() = default;

    std::uint32_t words() const { return words_; }
    bool contains(std::uint32_t address, std::uint64_t count) const {
        return address <= words_ && count <= words_ - std::uint64_t{address};
    }
    // A write that reaches outside the memory writes nothing and fails.
    bool write(std::uint32_t address, const std::uint16_t* words, std::uint32_t count) {
        return contains(address, count) && (count == 0 || store(address, words, count));
    }
    // nullopt for a word outside the memory, or one its file cannot give.
    virtual std::optional<std::uint16_t> read(std::uint32_t address) const = 0;
    // Called when the board is closed: a memory file is closed and unlocked
    // then; memory for one run stays, to be looked at.
    virtual void release() {}

protected:
    // Only ever called for words inside the memory.
    virtual bool store(std::uint32_t address, const std::uint16_t* words, std::uint32_t count) = 0;

private:
    std::uint32_t words_;
};

// Memory that lives as long as the board is open.
std::unique_ptr<DspMemory> makeMemoryForOneRun(std::uint32_t words);

// Memory in a file of raw little-endian words, word i at byte 2i; created
// zero-filled when missing or empty. The file stays locked while it is open.
std::unique_ptr<DspMemory> openMemoryFile(const std::string& path, std::uint32_t words,
                                          LockedFile::OpenError& error, std::string& problem);

} // namespace board
