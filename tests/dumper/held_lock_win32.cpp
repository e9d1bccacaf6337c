/*
 * Holds an exclusive LockFileEx lock on a file until its handle is closed. Windows enforces it
 * against other handles' reads, unlike flock.
 */
#include "held_lock.h"

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace test_support {

HeldLock::HeldLock(const std::filesystem::path& path)
    : file_(reinterpret_cast<std::intptr_t>(CreateFileW(
          path.wstring().c_str(), GENERIC_READ | GENERIC_WRITE,
          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr))) {
    // Zeroed, it starts the range at offset 0.
    OVERLAPPED start{};
    EXPECT_TRUE(
        LockFileEx(reinterpret_cast<HANDLE>(file_), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &start));
}

HeldLock::~HeldLock() { CloseHandle(reinterpret_cast<HANDLE>(file_)); }

bool lockedFilesCanBeRead() { return false; }

} // namespace test_support
