// A file's exclusive lock, taken through a handle of this test's own, as
// another run of secdump would hold it, and what the lock keeps out; one
// half for each host (held_lock_posix.cpp, held_lock_win32.cpp).
#pragma once

#include <cstdint>
#include <filesystem>

namespace test_support {

class HeldLock {
public:
    explicit HeldLock(const std::filesystem::path& path); // waits until it holds the lock
    ~HeldLock();                                          // lets it go
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

private:
    std::intptr_t file_; // a descriptor on POSIX, a handle on Windows
};

// Whether a file that a run holds locked can be read through another
// handle meanwhile: not on Windows, where the lock keeps every other handle
// from reading it.
bool lockedFilesCanBeRead();

} // namespace test_support
