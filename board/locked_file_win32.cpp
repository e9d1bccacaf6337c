/*
 * Implements LockedFile directly on Win32 handles. open takes a shared handle first and an
 * exclusive lock second, and the destructor closes the handle, which gives up both. Reads and
 * writes share transferAll, which works in pieces and places each by an OVERLAPPED offset. Every
 * failed step in open turns the system's error code into text and leaves no handle behind.
 */
#include "locked_file.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>

namespace board {
namespace {

HANDLE handleOf(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

std::string lastError() {
    // Has to come before any other system call, which could replace the code.
    const DWORD code = GetLastError();
    char text[256] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                   sizeof text, nullptr);
    std::string message = text;
    // The system ends its messages with a full stop and a line break; they are removed so that the
    // text fits inside a longer line.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    // When the system has no text for the code, the reader still gets its number.
    return message.empty() ? "error " + std::to_string(code) : message;
}

// The offset travels as two 32-bit halves: 0x180000000 gives Offset 0x80000000 and OffsetHigh 1.
OVERLAPPED overlappedAt(std::uint64_t offset) {
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(offset);
    where.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return where;
}

} // namespace

std::unique_ptr<LockedFile> LockedFile::open(const std::string& path, OpenError& error,
                                             std::string& problem) {
    // Others may open the file, so that a second board can be told it is busy
    // by the lock rather than by a sharing violation.
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    // CreateFileA reports failure with INVALID_HANDLE_VALUE, not with null.
    if (file == INVALID_HANDLE_VALUE) {
        error = OpenError::CannotOpen;
        problem = lastError();
        return nullptr;
    }
    // Locks the whole of any file size; released when the handle closes,
    // also when the process ends without closing it.
    OVERLAPPED whole{};
    // Asks for an exclusive lock without waiting, so a file locked by another board is reported
    // straight away.
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                    &whole)) {
        // Saved before lastError and CloseHandle run, as either may change the thread's error
        // code.
        const DWORD code = GetLastError();
        error = code == ERROR_LOCK_VIOLATION ? OpenError::Busy : OpenError::CannotOpen;
        problem = lastError();
        CloseHandle(file);
        return nullptr;
    }
    error = OpenError::None;
    return std::unique_ptr<LockedFile>(new LockedFile(reinterpret_cast<std::intptr_t>(file)));
}

LockedFile::~LockedFile() { CloseHandle(handleOf(handle_)); }

std::uint64_t LockedFile::size() const {
    LARGE_INTEGER size{};
    // A size that cannot be read is given as 0, like that of an empty file.
    if (!GetFileSizeEx(handleOf(handle_), &size))
        return 0;
    return static_cast<std::uint64_t>(size.QuadPart);
}

bool LockedFile::resize(std::uint64_t bytes) {
    LARGE_INTEGER where{};
    where.QuadPart = static_cast<LONGLONG>(bytes);
    // The file is cut or extended at the file pointer, so moving the pointer comes first; if that
    // fails, the size is left alone.
    return SetFilePointerEx(handleOf(handle_), where, nullptr, FILE_BEGIN) && SetEndOfFile(handleOf(handle_));
}

// Reads and writes at an offset in pieces that a DWORD can count.
template <typename Byte, typename Transfer>
bool transferAll(Byte* at, std::size_t count, std::uint64_t offset, Transfer transfer) {
    // For a count of 0x50000000 the first piece is 0x40000000 and the second 0x10000000, with the
    // offset moved on by what was really transferred. A count of zero succeeds at once.
    while (count > 0) {
        // Made anew for each turn, because the offset has moved since the last one.
        OVERLAPPED where = overlappedAt(offset);
        DWORD done = 0;
        const DWORD piece = count > 0x40000000 ? 0x40000000 : static_cast<DWORD>(count);
        // No progress is taken as failure, or the loop might never end.
        if (!transfer(at, piece, &done, &where) || done == 0)
            return false;
        at += done;
        count -= done;
        offset += done;
    }
    return true;
}

bool LockedFile::writeAt(std::uint64_t offset, const void* bytes, std::size_t count) {
    const HANDLE file = handleOf(handle_);
    return transferAll(static_cast<const char*>(bytes), count, offset,
                       [file](const char* at, DWORD n, DWORD* done, OVERLAPPED* where) {
                           // The handle was opened for synchronous use, so the write is finished,
                           // and `done` is valid, when this returns.
                           return WriteFile(file, at, n, done, where);
                       });
}

// False also when the range runs past the end of the file; the buffer may then be partly filled.
bool LockedFile::readAt(std::uint64_t offset, void* bytes, std::size_t count) const {
    const HANDLE file = handleOf(handle_);
    return transferAll(static_cast<char*>(bytes), count, offset,
                       [file](char* at, DWORD n, DWORD* done, OVERLAPPED* where) {
                           return ReadFile(file, at, n, done, where);
                       });
}

} // namespace board
