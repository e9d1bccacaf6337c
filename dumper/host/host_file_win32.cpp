/*
 * Carries out the file operations through Win32 calls, with names turned into UTF-16 when a file
 * is opened. Long transfers go in pieces whose size fits a DWORD, until all is done, the file ends
 * or a call fails. Text is first expanded to CR LF in memory and then written at the handle's file
 * position, which emptying the file resets; calls at an offset pass it in an OVERLAPPED instead.
 */
#include "host/host_file.h"

#include "host/file_fingerprint.h"
#include "host/wide_text.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>

namespace secdump {
namespace {

HostError lastError() { return {static_cast<int>(GetLastError())}; }

HANDLE handleOf(FileHandle file) { return reinterpret_cast<HANDLE>(file); }

// Every other process may read, write, rename and remove the file while it
// is open here: a loader reading it does not stop a run, nor a run a load.
constexpr DWORD ALL_SHARING = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

OpenedFile openShared(const std::string& name, DWORD access, DWORD disposition, DWORD flags) {
    const HANDLE file =
        CreateFileW(wideText(name).c_str(), access, ALL_SHARING, nullptr, disposition, flags, nullptr);
    // CreateFileW reports failure as INVALID_HANDLE_VALUE, not as null.
    if (file == INVALID_HANDLE_VALUE)
        return {NO_FILE, lastError()};
    return {reinterpret_cast<FileHandle>(file), {}};
}

OVERLAPPED at(std::uint64_t offset) {
    // The handles are opened without FILE_FLAG_OVERLAPPED, so a call given this offset still waits
    // for its result. It also moves the file position, and text written next would go on from
    // there.
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(offset);
    where.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return where;
}

HostError writeBytes(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        // WriteFile takes a 32-bit count: 5 GiB would go out as five pieces of 1 GiB.
        const auto size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), DWORD{1} << 30));
        if (!WriteFile(file, bytes.data(), size, &written, nullptr))
            return lastError();
        if (written == 0) // no progress, and none to come from trying again
            return {ERROR_WRITE_FAULT};
        bytes.remove_prefix(written);
    }
    return {};
}

// The file index comes in two 32-bit halves: high 1 and low 2 give 0x100000002.
FileIdentity identityFrom(const BY_HANDLE_FILE_INFORMATION& information) {
    return {information.dwVolumeSerialNumber,
            std::uint64_t{information.nFileIndexHigh} << 32 | information.nFileIndexLow};
}

// The whole of any file.
constexpr DWORD WHOLE_FILE = MAXDWORD;

} // namespace

std::string errorReasonText(HostError error) {
    wchar_t* buffer = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address in `buffer`, hence
    // the cast of the pointer's own address. IGNORE_INSERTS leaves marks such as %1 as they stand,
    // since no arguments are passed for them.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(error.code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = length ? std::wstring(buffer, length) : std::wstring();
    // The system's buffer is ours to free; LocalFree accepts the null that remains when no message
    // was found.
    LocalFree(buffer);
    // System messages usually end in CR LF, which would break a report meant for one line.
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.pop_back();
    // Back through DWORD, because a code above 0x7FFFFFFF is negative as an int: -2147024891
    // prints as 2147942405.
    const std::string number = "error " + std::to_string(static_cast<DWORD>(error.code));
    return text.empty() ? number : utf8Text(text) + " (" + number + ")";
}

std::string errorNumberText(HostError error) { return errorReasonText(error); }

OpenedFile openForReading(const std::string& name) {
    return openShared(name, GENERIC_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
}

OpenedFile openForWriting(const std::string& name) {
    // OPEN_ALWAYS sets ERROR_ALREADY_EXISTS even when it succeeds on an existing file, so success
    // is judged by the handle alone.
    return openShared(name, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL);
}

HostError closeFile(FileHandle file) { return CloseHandle(handleOf(file)) ? HostError{} : lastError(); }

FileStatus statusOf(FileHandle file) {
    BY_HANDLE_FILE_INFORMATION information{};
    // Asked before the information call, so that a disk file still counts as readable at offsets
    // when that call fails.
    const bool disk = GetFileType(handleOf(file)) == FILE_TYPE_DISK;
    if (!GetFileInformationByHandle(handleOf(file), &information))
        return {FileKind::Other, disk, {}};
    const FileKind kind = information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? FileKind::Directory
                          : disk                                                  ? FileKind::Regular
                                                                                  : FileKind::Other;
    return {kind, disk, identityFrom(information)};
}

// The identity can only be had from a handle, so the name is opened for a moment; without
// FILE_FLAG_BACKUP_SEMANTICS a directory would not open.
FileIdentity identityOfName(const std::string& name) {
    // No access to its bytes: only to learn which file it is.
    const OpenedFile named =
        openShared(name, FILE_READ_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    if (named.error)
        return {};
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = GetFileInformationByHandle(handleOf(named.file), &information);
    closeFile(named.file);
    return known ? identityFrom(information) : FileIdentity{};
}

BytesRead readAt(FileHandle file, std::span<char> into, std::uint64_t offset) {
    BytesRead result;
    while (result.bytes < into.size()) {
        DWORD got = 0;
        OVERLAPPED where = at(offset + result.bytes);
        const auto size =
            static_cast<DWORD>(std::min<std::size_t>(into.size() - result.bytes, DWORD{1} << 30));
        if (!ReadFile(handleOf(file), into.data() + result.bytes, size, &got, &where)) {
            // A read that starts at or past the end fails with ERROR_HANDLE_EOF when given an
            // offset; that is the end of the file, not an error.
            if (GetLastError() != ERROR_HANDLE_EOF)
                result.error = lastError();
            break;
        }
        if (got == 0)
            break;
        result.bytes += got;
    }
    return result;
}

HostError writeText(FileHandle file, std::string_view text, Fingerprint* written) {
    std::string lines;
    lines.reserve(text.size() + text.size() / 8);
    for (const char c : text) {
        // Each newline gains a CR, so "a\nb" goes out as four bytes.
        if (c == '\n')
            lines += '\r';
        lines += c;
    }
    const HostError error = writeBytes(handleOf(file), lines);
    // The expanded text is folded, not the caller's, because reading the file back gives the CRs
    // too.
    if (written && !error)
        written->fold(lines);
    return error;
}

HostError writeByteAt(FileHandle file, char byte, std::uint64_t offset) {
    DWORD written = 0;
    OVERLAPPED where = at(offset);
    if (!WriteFile(handleOf(file), &byte, 1, &written, &where))
        return lastError();
    return written == 1 ? HostError{} : HostError{ERROR_WRITE_FAULT};
}

HostError emptyFile(FileHandle file) {
    // SetEndOfFile cuts at the file position, so the move to the start has to come first.
    if (!SetFilePointerEx(handleOf(file), {}, nullptr, FILE_BEGIN) || !SetEndOfFile(handleOf(file)))
        return lastError();
    return {};
}

HostError flushToDisk(FileHandle file) {
    // FlushFileBuffers needs a handle with write access, as openForWriting gives.
    return FlushFileBuffers(handleOf(file)) ? HostError{} : lastError();
}

// Windows has no flush that does not wait.
void startFlushToDisk(FileHandle) {}

LockAttempt lockFile(FileHandle file, bool waiting) {
    OVERLAPPED start{};
    const DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (waiting ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
    if (LockFileEx(handleOf(file), flags, 0, WHOLE_FILE, WHOLE_FILE, &start))
        return {};
    const DWORD error = GetLastError();
    // The code that LOCKFILE_FAIL_IMMEDIATELY gives when another handle holds the range.
    if (error == ERROR_LOCK_VIOLATION && !waiting)
        return {true, {}};
    return {false, {static_cast<int>(error)}};
}

void unlockFile(FileHandle file) {
    OVERLAPPED start{};
    // The range must be exactly the one that lockFile took: the same start and both halves of the
    // length.
    UnlockFileEx(handleOf(file), 0, WHOLE_FILE, WHOLE_FILE, &start);
}

} // namespace secdump
