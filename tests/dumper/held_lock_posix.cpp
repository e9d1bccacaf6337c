/*
 * Holds an exclusive flock on a file from construction to destruction: closing the descriptor,
 * never duplicated here, lets it go.
 */
#include "held_lock.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace test_support {

HeldLock::HeldLock(const std::filesystem::path& path) : file_(::open(path.c_str(), O_RDWR | O_CLOEXEC)) {
    EXPECT_EQ(::flock(static_cast<int>(file_), LOCK_EX), 0);
}

HeldLock::~HeldLock() { ::close(static_cast<int>(file_)); }

bool lockedFilesCanBeRead() { return true; }

} // namespace test_support
