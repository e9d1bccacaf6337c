/*
 * Does the board's file work through the Win32 API, with a FileHandle that carries the HANDLE's
 * value. Positioned reads and writes pass their offset in an OVERLAPPED, while appends leave the
 * place to the access right the file was opened with. Both kinds go through moveAll, which cuts a
 * transfer into pieces a DWORD can count. Opening and locking also put the system's error text
 * into `problem`.
 */
#include "host/board_files.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace board {
namespace {

HANDLE handleOf(FileHandle file) { return reinterpret_cast<HANDLE>(file); }

// Must run before another API call replaces the thread's error code. The buffer starts zeroed, so
// when no text is found the message is empty and the number is given instead, as in "error 5".
std::string lastError() {
    const DWORD code = GetLastError();
    char text[256] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                   sizeof text, nullptr);
    std::string message = text;
    // System messages end in a period and a line break, which would break up the line the text is
    // put into.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    return message.empty() ? "error " + std::to_string(code) : message;
}

// The most that one ReadFile or WriteFile is asked to move: what a DWORD
// counts, rounded down to a power of two.
constexpr std::size_t LARGEST_PIECE = 0x40000000;

// Calls `move(at, piece, &moved, offset)` until `count` bytes are moved.
template <typename Byte, typename Move>
bool moveAll(Byte* at, std::size_t count, std::uint64_t offset, Move move) {
    while (count > 0) {
        DWORD moved = 0;
        // For 0x50000000 bytes the pieces are 0x40000000 and then 0x10000000. A plain cast would
        // turn a count of 0x100000000 into 0.
        const auto piece = static_cast<DWORD>(count < LARGEST_PIECE ? count : LARGEST_PIECE);
        // A read at the file's end either fails or succeeds with nothing moved; both end the loop
        // with false, though earlier pieces stay in the buffer.
        if (!move(at, piece, &moved, offset) || moved == 0)
            return false;
        at += moved;
        count -= moved;
        offset += moved;
    }
    return true;
}

// Splits the offset into the two halves the API takes: 0x100000010 becomes OffsetHigh 1 and Offset
// 0x10.
OVERLAPPED overlappedAt(std::uint64_t offset) {
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(offset);
    where.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return where;
}

} // namespace

FileHandle openRegularFile(const std::string& path, FileUse use, std::string& problem) {
    // Others may open the file too: runs share a journal, and a second board
    // is told that the memory file is busy by its lock, not by a sharing
    // violation.
    const DWORD access = use == FileUse::Append ? FILE_APPEND_DATA : GENERIC_READ | GENERIC_WRITE;
    // OPEN_ALWAYS creates a missing file and opens an existing one with its contents kept.
    const HANDLE file =
        CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        problem = lastError();
        return NO_FILE;
    }
    if (GetFileType(file) != FILE_TYPE_DISK) {
        problem = "it is not a regular file";
        CloseHandle(file);
        return NO_FILE;
    }
    return reinterpret_cast<FileHandle>(file);
}

void closeFile(FileHandle file) { CloseHandle(handleOf(file)); }

LockResult lockWholeFile(FileHandle file, std::string& problem) {
    // The whole of any file size.
    OVERLAPPED whole{};
    // The range starts at byte 0, from the zeroed OVERLAPPED, and the two MAXDWORD are the low and
    // high halves of its length. The system also holds other handles' reads and writes to this
    // lock.
    if (LockFileEx(handleOf(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                   &whole))
        return LockResult::Locked;
    // Kept before lastError(), whose own API call may change the code that tells Busy from Failed.
    const DWORD code = GetLastError();
    problem = lastError();
    return code == ERROR_LOCK_VIOLATION ? LockResult::Busy : LockResult::Failed;
}

std::optional<std::uint64_t> fileSize(FileHandle file) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handleOf(file), &size))
        return std::nullopt;
    return static_cast<std::uint64_t>(size.QuadPart);
}

bool resizeFile(FileHandle file, std::uint64_t bytes) {
    LARGE_INTEGER where{};
    where.QuadPart = static_cast<LONGLONG>(bytes);
    // SetEndOfFile cuts or extends at the file pointer, so the pointer has to be moved first. The
    // positioned transfers name their own offsets and do not depend on where it is left.
    return SetFilePointerEx(handleOf(file), where, nullptr, FILE_BEGIN) && SetEndOfFile(handleOf(file));
}

bool appendAll(FileHandle file, std::string_view bytes) {
    return moveAll(bytes.data(), bytes.size(), 0,
                   [file](const char* at, DWORD piece, DWORD* moved, std::uint64_t) {
                       return WriteFile(handleOf(file), at, piece, moved, nullptr);
                   });
}

bool writeAllAt(FileHandle file, std::uint64_t offset, const void* bytes, std::size_t count) {
    return moveAll(static_cast<const char*>(bytes), count, offset,
                   [file](const char* at, DWORD piece, DWORD* moved, std::uint64_t pieceOffset) {
                       // The handle was opened without FILE_FLAG_OVERLAPPED, so the call still
                       // waits for its result and takes only the position from here. It is built
                       // anew for each piece, as the offset moves on.
                       OVERLAPPED where = overlappedAt(pieceOffset);
                       return WriteFile(handleOf(file), at, piece, moved, &where);
                   });
}

bool readAllAt(FileHandle file, std::uint64_t offset, void* bytes, std::size_t count) {
    return moveAll(static_cast<char*>(bytes), count, offset,
                   [file](char* at, DWORD piece, DWORD* moved, std::uint64_t pieceOffset) {
                       OVERLAPPED where = overlappedAt(pieceOffset);
                       return ReadFile(handleOf(file), at, piece, moved, &where);
                   });
}

} // namespace board
