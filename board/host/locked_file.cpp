/*
 * Ties a file's handle and its lock to one object's lifetime: open() hands out an object only once
 * both are had, and the destructor closes the handle, which lets the lock go. Everything else
 * forwards to the host functions with that handle.
 */
#include "host/locked_file.h"

#include "host/board_files.h"

namespace board {

std::unique_ptr<LockedFile> LockedFile::open(const std::string& path, OpenError& error,
                                             std::string& problem) {
    // Stands for the early return below; only a finished open sets None.
    error = OpenError::CannotOpen;
    const FileHandle file = openRegularFile(path, FileUse::ReadWrite, problem);
    if (file == NO_FILE)
        return nullptr;
    const LockResult lock = lockWholeFile(file, problem);
    if (lock != LockResult::Locked) {
        error = lock == LockResult::Busy ? OpenError::Busy : OpenError::CannotOpen;
        closeFile(file);
        return nullptr;
    }
    error = OpenError::None;
    // The constructor is private, out of std::make_unique's reach.
    return std::unique_ptr<LockedFile>(new LockedFile(file));
}

LockedFile::~LockedFile() { closeFile(handle_); }

std::optional<std::uint64_t> LockedFile::size() const { return fileSize(handle_); }

bool LockedFile::resize(std::uint64_t bytes) { return resizeFile(handle_, bytes); }

bool LockedFile::writeAt(std::uint64_t offset, const void* bytes, std::size_t count) {
    return writeAllAt(handle_, offset, bytes, count);
}

bool LockedFile::readAt(std::uint64_t offset, void* bytes, std::size_t count) const {
    return readAllAt(handle_, offset, bytes, count);
}

} // namespace board
