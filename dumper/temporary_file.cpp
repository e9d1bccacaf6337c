#ifdef _WIN32
#define _CRT_RAND_S // rand_s, the system's random source
#endif
#include "temporary_file.h"

#include "host_file.h"
#include "signal_cleanup.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <windows.h>
#else
#include <csignal>
#include <unistd.h>
#endif

namespace secdump {
namespace {

constexpr int MOST_ATTEMPTS = 100; // a name taken that often is no accident

#ifdef _WIN32
bool randomBytes(unsigned char* into, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i) {
        unsigned int value = 0;
        if (::rand_s(&value) != 0)
            return false;
        into[i] = static_cast<unsigned char>(value);
    }
    return true;
}
#else
bool randomBytes(unsigned char* into, std::size_t bytes) { return ::getentropy(into, bytes) == 0; }

// Whether a file is on its directory's mount: one mounted over its own name
// is not, and a rename over it fails.
bool sameMount(int file, int directory) {
#ifdef STATX_MNT_ID
    struct statx fileMount {};
    struct statx directoryMount {};
    if (::statx(file, "", AT_EMPTY_PATH, STATX_MNT_ID, &fileMount) == 0 &&
        ::statx(directory, "", AT_EMPTY_PATH, STATX_MNT_ID, &directoryMount) == 0 &&
        (fileMount.stx_mask & directoryMount.stx_mask & STATX_MNT_ID) != 0)
        return fileMount.stx_mnt_id == directoryMount.stx_mnt_id;
#endif
    return true;
}
#endif

// Sixty bits from the system's random source, in 32 letters and digits of
// one case (Windows compares names without case). The name's length does
// not depend on the boot text's: a directory that takes the boot text's
// name takes this one too. It never ends in ".c".
bool randomName(std::string& name) {
    constexpr char LETTERS[] = "abcdefghijklmnopqrstuvwxyz234567";
    constexpr unsigned LETTER_BITS = 5;
    static_assert(sizeof LETTERS - 1 == 1u << LETTER_BITS);
    unsigned char bytes[60 / LETTER_BITS]; // a letter from each
    if (!randomBytes(bytes, sizeof bytes))
        return false;
    name = "secdump-incomplete-";
    for (const unsigned char byte : bytes)
        name += LETTERS[byte & ((1u << LETTER_BITS) - 1)];
    return true;
}

} // namespace

#ifdef _WIN32
// Opened by the C runtime, which does not share its removal, the target
// cannot be removed or renamed meanwhile: its name is still its own.
TemporaryFile::Created TemporaryFile::createBeside(int target) {
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(target));
    std::wstring path(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        const DWORD length = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0)
            return {};
        const bool fits = length < path.size();
        path.resize(fits ? length : length + 1);
        if (fits)
            break;
    }
    const std::string found = utf8Text(path);
    const auto separator = found.rfind('\\');
    if (separator == std::string::npos)
        return {};
    Directory directory = found.substr(0, separator + 1);
    for (int attempt = 0; attempt < MOST_ATTEMPTS; ++attempt) {
        std::string name;
        if (!randomName(name))
            return {};
        const int descriptor = openFile(directory + name, Access::CreateText);
        if (descriptor >= 0) {
            removeOnSignal(directory + name);
            return {std::unique_ptr<TemporaryFile>(
                new TemporaryFile(directory, found.substr(separator + 1), name, descriptor))};
        }
        if (errno != EEXIST)
            return {};
    }
    return {};
}

TemporaryFile::~TemporaryFile() {
    if (descriptor_ >= 0)
        closeFile(descriptor_);
    if (!placed_)
        ::_wunlink(wideText(directory_ + name_).c_str());
    forgetRemoval();
}

// The system's error code: the replacement is the system's own call.
int TemporaryFile::replaceTarget() {
    if (!MoveFileExW(wideText(directory_ + name_).c_str(), wideText(directory_ + targetName_).c_str(),
                     MOVEFILE_REPLACE_EXISTING))
        return static_cast<int>(GetLastError());
    placed_ = true;
    forgetRemoval();
    return 0;
}
#else
TemporaryFile::Created TemporaryFile::createBeside(int target) {
    // Where the open found the file: its own name, whatever links led there.
    char found[PATH_MAX];
    const std::string opened = "/proc/self/fd/" + std::to_string(target);
    const ssize_t length = ::readlink(opened.c_str(), found, sizeof found);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof found || found[0] != '/')
        return {};
    const std::string_view path(found, static_cast<std::size_t>(length));
    const auto slash = path.rfind('/');
    const std::string targetName(path.substr(slash + 1));
    const int directory = openDirectory(std::string(path.substr(0, slash == 0 ? 1 : slash)));
    if (directory < 0)
        return {};
    // The name must still be the file's: one removed or renamed since
    // would have the new text put under a name that is no longer its own.
    const FileStatus file = statusOf(target);
    const FileStatus named = statusOfName(directory, targetName);
    if (file.kind != FileKind::Regular || named.kind != FileKind::Regular || file.device != named.device ||
        file.inode != named.inode) {
        closeFile(directory);
        return {nullptr, true};
    }

    // No signal between the file's making and the handler's knowing of it.
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    ::sigprocmask(SIG_BLOCK, &all, &before);
    std::unique_ptr<TemporaryFile> made;
    for (int attempt = 0; attempt < MOST_ATTEMPTS && !made; ++attempt) {
        std::string name;
        if (!randomName(name))
            break;
        const int descriptor = createFileIn(directory, name);
        if (descriptor >= 0) {
            // The new text keeps the permissions of the boot text it
            // replaces, as writing that file over would.
            ::fchmod(descriptor, file.permissions);
            removeOnSignal(directory, name);
            made.reset(new TemporaryFile(directory, targetName, name, descriptor));
            made->canReplaceTarget_ = sameMount(target, directory);
        } else if (errno != EEXIST) {
            break;
        }
    }
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    if (!made)
        closeFile(directory);
    return {std::move(made)};
}

TemporaryFile::~TemporaryFile() {
    if (descriptor_ >= 0)
        closeFile(descriptor_);
    if (!placed_)
        ::unlinkat(directory_, name_.c_str(), 0);
    forgetRemoval();
    closeFile(directory_);
}

int TemporaryFile::replaceTarget() {
#ifdef RENAME_EXCHANGE
    // Swapped with the emptied boot text, which is then removed: unlike a
    // rename over it, this does not make ext4 write the new text out first.
    if (::renameat2(directory_, name_.c_str(), directory_, targetName_.c_str(), RENAME_EXCHANGE) == 0) {
        ::unlinkat(directory_, name_.c_str(), 0);
        placed_ = true;
        forgetRemoval();
        return 0;
    }
#endif
    if (::renameat(directory_, name_.c_str(), directory_, targetName_.c_str()) != 0)
        return errno;
    placed_ = true;
    forgetRemoval();
    return 0;
}
#endif

int TemporaryFile::close() {
    const int error = closeFile(descriptor_);
    descriptor_ = -1;
    return error;
}

} // namespace secdump
