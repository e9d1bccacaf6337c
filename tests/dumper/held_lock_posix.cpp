#include "held_lock.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace test_support {

// The whole file's write lock, held by the open file description, as
// secdump takes it.
HeldLock::HeldLock(const std::filesystem::path& path) : file_(::open(path.c_str(), O_RDWR | O_CLOEXEC)) {
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    EXPECT_EQ(::fcntl(static_cast<int>(file_), F_OFD_SETLKW, &whole), 0);
}

HeldLock::~HeldLock() { ::close(static_cast<int>(file_)); }

bool lockedFilesCanBeRead() { return true; }

} // namespace test_support
