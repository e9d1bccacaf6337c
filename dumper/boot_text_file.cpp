#include "boot_text_file.h"

#include "host_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace secdump {
namespace {

#ifdef _WIN32
// Text mode: the host's line ends are CR LF.
constexpr int OPEN_EMPTIED = _O_WRONLY | _O_CREAT | _O_TRUNC | _O_TEXT;
constexpr int OPEN_NEW_ONLY = _O_WRONLY | _O_CREAT | _O_EXCL | _O_TEXT;
int openFile(const char* path, int flags) { return ::_open(path, flags, _S_IREAD | _S_IWRITE); }
void keepPermissions(int, int) {} // a new file's are the directory's
long long writeSome(int descriptor, const char* text, std::size_t bytes) {
    return ::_write(descriptor, text, static_cast<unsigned>(std::min<std::size_t>(bytes, INT_MAX)));
}
int processId() { return ::_getpid(); }
void removeFile(const char* path) { ::_unlink(path); }
// The system's error code: the replacement is the system's own call.
int replaceFile(const std::string& from, const std::string& to) {
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)
               ? 0
               : static_cast<int>(GetLastError());
}
constexpr int CAUGHT_SIGNALS[] = {SIGINT, SIGTERM, SIGBREAK};
#else
constexpr int OPEN_EMPTIED = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
constexpr int OPEN_NEW_ONLY = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
int openFile(const char* path, int flags) { return ::open(path, flags, 0666); }
// The new text keeps the permissions of the boot text it replaces, as
// writing that file over would.
void keepPermissions(int from, int to) {
    struct stat status {};
    if (::fstat(from, &status) == 0)
        ::fchmod(to, status.st_mode & 07777);
}
long long writeSome(int descriptor, const char* text, std::size_t bytes) {
    return ::write(descriptor, text, bytes);
}
int processId() { return static_cast<int>(::getpid()); }
void removeFile(const char* path) { ::unlink(path); }
int replaceFile(const std::string& from, const std::string& to) {
#ifdef RENAME_EXCHANGE
    // Swapped with the emptied boot text, which is then removed: unlike a
    // rename over it, this does not make ext4 write the new text out first.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0) {
        removeFile(from.c_str());
        return 0;
    }
#endif
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}
constexpr int CAUGHT_SIGNALS[] = {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGTERM};
#endif

// The temporary file that a signal must not leave behind. Only what a
// signal handler may touch: a fixed buffer and a flag.
char pendingTemporary[4096];
volatile std::sig_atomic_t temporaryPending = 0;

extern "C" void removeTemporaryAndStop(int signal) {
    if (temporaryPending)
        removeFile(pendingTemporary);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void watchTemporary(const std::string& path) {
    if (path.size() >= sizeof pendingTemporary)
        return; // such a name cannot be made anyway
    std::memcpy(pendingTemporary, path.c_str(), path.size() + 1);
    temporaryPending = 1;
    for (int signal : CAUGHT_SIGNALS)
        std::signal(signal, removeTemporaryAndStop);
#ifdef SIGXFSZ
    // A file-size limit then fails the write, which is reported, instead of
    // stopping the run where it stands.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

// The file that opening `name` for writing would write: its symbolic links
// followed, each relative to the directory of the link.
std::string followLinks(const std::string& name) {
    namespace fs = std::filesystem;
    fs::path path = name;
    std::error_code ignored;
    for (int hops = 0; hops < 40 && fs::is_symlink(path, ignored); ++hops) {
        const fs::path link = fs::read_symlink(path, ignored);
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
    return path.string();
}

} // namespace

BootTextFile::Opened BootTextFile::open(const std::string& name) {
    const std::string target = followLinks(name);
    // Emptied at once, as the run starts: whatever ends the run from here
    // on, no older text is left to load.
    const int emptied = openFile(target.c_str(), OPEN_EMPTIED);
    if (emptied < 0)
        return {nullptr, name, errno};
    if (fileKindOf(emptied) != FileKind::Regular)
        return {std::unique_ptr<BootTextFile>(new BootTextFile(target, {}, emptied)), {}, 0};

    for (int attempt = 0;; ++attempt) {
        // Not ending in ".c", so that nothing takes it for a boot text.
        std::string temporary = target;
        temporary.append(".incomplete-").append(std::to_string(processId()));
        if (attempt != 0)
            temporary.append("-").append(std::to_string(attempt));
        const int descriptor = openFile(temporary.c_str(), OPEN_NEW_ONLY);
        if (descriptor >= 0) {
            keepPermissions(emptied, descriptor);
            closeFile(emptied);
            watchTemporary(temporary);
            return {std::unique_ptr<BootTextFile>(new BootTextFile(target, temporary, descriptor)), {}, 0};
        }
        // One left by a run that was killed, whose process number this run has.
        const int error = errno;
        if (error != EEXIST || attempt == 100) {
            closeFile(emptied);
            return {nullptr, temporary, error};
        }
    }
}

BootTextFile::~BootTextFile() {
    if (descriptor_ >= 0)
        closeFile(descriptor_);
    if (!committed_ && !temporary_.empty())
        removeFile(temporary_.c_str());
    temporaryPending = 0;
}

int BootTextFile::write(std::string_view text) {
    while (!text.empty()) {
        const long long written = writeSome(descriptor_, text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return written < 0 ? errno : EIO;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

int BootTextFile::commit() {
    // Closing can be where a write is found to have failed.
    const int closeError = closeFile(descriptor_);
    descriptor_ = -1;
    if (closeError != 0)
        return closeError;
    if (!temporary_.empty())
        if (const int error = replaceFile(temporary_, target_))
            return error;
    committed_ = true;
    temporaryPending = 0;
    return 0;
}

void holdStandardDescriptors() {
#ifndef _WIN32
    // The lowest free descriptor is the one found closed. (Windows' C
    // runtime keeps its three for the standard streams, open or not.)
    for (int descriptor = 0; descriptor <= 2; ++descriptor)
        if (::fcntl(descriptor, F_GETFD) == -1)
            ::open("/dev/null", O_RDWR);
#endif
}

} // namespace secdump
