// A file held for one process alone: the simulated board's memory file.
// The lock is the host's own and goes with the process, so a run that ends
// without closing the board frees it too.
#pragma once

#include "host/board_files.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace board {

class LockedFile {
public:
    enum class OpenError { None, CannotOpen, Busy };

    // Opens a regular file (creating it when missing) and locks it; on
    // failure `problem` says why.
    static std::unique_ptr<LockedFile> open(const std::string& path, OpenError& error, std::string& problem);
    ~LockedFile();
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;

    std::optional<std::uint64_t> size() const; // nothing when the host cannot say
    bool resize(std::uint64_t bytes);
    // Straight to the file, with no buffer of our own: what a run wrote
    // survives the run ending early.
    bool writeAt(std::uint64_t offset, const void* bytes, std::size_t count);
    bool readAt(std::uint64_t offset, void* bytes, std::size_t count) const;

private:
    explicit LockedFile(FileHandle handle) : handle_(handle) {}
    FileHandle handle_;
};

} // namespace board
