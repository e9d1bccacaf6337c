#include "host/file_calls.h"

#include "host/system_message.h"
#include "host/wide_text_win32.h"

#include <algorithm>
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace hostload {
namespace {

HANDLE handleOf(HostFile file) { return reinterpret_cast<HANDLE>(file); }

// One ReadFile moves at most a DWORD's worth; a piece well under it.
constexpr std::size_t MOST_A_READ = std::size_t{1} << 30;

bool isDirectory(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

HostRead read(HostFile file, std::span<char> into, OVERLAPPED* at) {
    DWORD got = 0;
    const auto wanted = static_cast<DWORD>(std::min(into.size(), MOST_A_READ));
    if (ReadFile(handleOf(file), into.data(), wanted, &got, at))
        return {got, 0};
    const DWORD error = GetLastError();
    // A read from an offset at or past the end says so as an error.
    return error == ERROR_HANDLE_EOF ? HostRead{} : HostRead{0, static_cast<int>(error)};
}

} // namespace

OpenedFile openForReading(const std::string& path) {
    const std::wstring wide = wideText(path);
    // Shared for writing and deleting too, so that a secdump.exe run can
    // write or replace the text while it is loaded: the second reading then
    // refuses what was loaded.
    const HANDLE file =
        CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE)
        return {reinterpret_cast<HostFile>(file), 0, false};
    const auto error = static_cast<int>(GetLastError());
    // Windows refuses to open a directory as "access denied", which would
    // send the user looking at permissions.
    return {NO_FILE, error, error == ERROR_ACCESS_DENIED && isDirectory(wide)};
}

FileKind kindOf(HostFile file) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileType(handleOf(file)) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(handleOf(file), &information))
        return FileKind::Other;
    return (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::Directory
                                                                          : FileKind::Regular;
}

void closeFile(HostFile file) { CloseHandle(handleOf(file)); }

HostRead readSome(HostFile file, std::span<char> into) { return read(file, into, nullptr); }

HostRead readAt(HostFile file, std::uint64_t offset, std::span<char> into) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return read(file, into, &at);
}

PathLook lookAt(const std::filesystem::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return {FileKind::Other, static_cast<int>(GetLastError())};
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return {FileKind::Directory, 0};
    return {(attributes & FILE_ATTRIBUTE_DEVICE) != 0 ? FileKind::Other : FileKind::Regular, 0};
}

namespace {

// The volume and the file's index on it: what tells one file from another.
struct FileIdentity {
    DWORD volume = 0;
    DWORD indexHigh = 0;
    DWORD indexLow = 0;
    bool known = false;
};

FileIdentity identityOf(const std::filesystem::path& path) {
    // No access asked: only what the system knows of the file; a directory
    // opens with backup semantics.
    const HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = GetFileInformationByHandle(file, &information) != 0;
    CloseHandle(file);
    return {information.dwVolumeSerialNumber, information.nFileIndexHigh, information.nFileIndexLow, known};
}

} // namespace

bool sameFile(const std::filesystem::path& one, const std::filesystem::path& other) {
    const FileIdentity first = identityOf(one);
    const FileIdentity second = identityOf(other);
    return first.known && second.known && first.volume == second.volume &&
           first.indexHigh == second.indexHigh && first.indexLow == second.indexLow;
}

// Windows' C runtime keeps its three descriptors for the standard streams.
void holdStandardDescriptors() {}

int writeStandardOutput(std::string_view bytes) noexcept {
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    // A program started without standard output writes into nothing, as
    // into the null device.
    if (output == nullptr || output == INVALID_HANDLE_VALUE)
        return 0;
    // LF made CR LF a piece at a time, in a buffer of its own: nothing allocated.
    char piece[1024];
    std::size_t held = 0;
    const auto send = [&]() -> int {
        for (std::size_t sent = 0; sent < held;) {
            DWORD wrote = 0;
            if (!WriteFile(output, piece + sent, static_cast<DWORD>(held - sent), &wrote, nullptr))
                return static_cast<int>(GetLastError());
            if (wrote == 0)
                return ERROR_WRITE_FAULT;
            sent += wrote;
        }
        held = 0;
        return 0;
    };
    for (const char c : bytes) {
        if (held + 2 > sizeof piece)
            if (const int error = send())
                return error;
        if (c == '\n')
            piece[held++] = '\r';
        piece[held++] = c;
    }
    return send();
}

bool standardErrorSharesStandardOutput() {
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    // A process has one console: two handles on it lead to the same window.
    DWORD mode = 0;
    if (GetConsoleMode(output, &mode) && GetConsoleMode(error, &mode))
        return true;
    BY_HANDLE_FILE_INFORMATION outputFile{};
    BY_HANDLE_FILE_INFORMATION errorFile{};
    return GetFileInformationByHandle(output, &outputFile) && GetFileInformationByHandle(error, &errorFile) &&
           outputFile.dwVolumeSerialNumber == errorFile.dwVolumeSerialNumber &&
           outputFile.nFileIndexHigh == errorFile.nFileIndexHigh &&
           outputFile.nFileIndexLow == errorFile.nFileIndexLow;
}

// The C runtime does not say what its stream holds; a driver's printf
// goes out when that runtime writes it.
bool cStandardOutputHoldsBytes() { return false; }

std::string errorText(int error) { return systemMessage(static_cast<unsigned long>(error)); }

} // namespace hostload
