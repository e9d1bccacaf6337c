#include "boot_text/boot_text_file.h"

#include "boot_text/boot_text_writer.h"

#include <string_view>

namespace secdump {
namespace {

// Whether a file that begins with `start` (its first bytes, as many as it
// has up to the section line key's length) is a boot text: one that is
// empty, or begins as every boot text does, or as one whose run stopped
// before it put in the first byte.
bool beginsAsABootText(std::string_view start) {
    if (start.empty())
        return true;
    const std::string_view key = SECTION_LINE_KEY.substr(0, start.size());
    return (start.front() == key.front() || start.front() == '\0') && start.substr(1) == key.substr(1);
}

// What stands in for the first byte until the run completes.
constexpr char HELD_BACK = '\0';

// The text is read back a piece at a time, beside the writer's buffer and
// the image's window: a piece of 64 KiB reads as fast as larger ones.
constexpr std::size_t READ_BACK_PIECE = std::size_t{64} * 1024;

} // namespace

BootTextFile::Opened BootTextFile::open(const std::string& name, const std::function<void()>& beforeWaiting) {
    const OpenedFile opened = openForWriting(name);
    if (opened.error)
        return {nullptr, opened.error};
    const auto leftAsItIs = [&](HostError error, Refusal refusal = Refusal::None) {
        unlockFile(opened.file);
        closeFile(opened.file);
        return Opened{nullptr, error, refusal};
    };
    // A FIFO or a device holds no text that could be held back, nor one
    // that a loader could read again.
    const FileStatus status = statusOf(opened.file);
    if (status.kind != FileKind::Regular)
        return leftAsItIs({}, Refusal::NotRegular);
    LockAttempt lock = lockFile(opened.file, false);
    if (lock.heldElsewhere) {
        beforeWaiting();
        lock = lockFile(opened.file, true);
    }
    // Without a lock that other runs see, no run could be kept out of the
    // text while this one writes it.
    if (lock.error)
        return leftAsItIs(lock.error, Refusal::NotLocked);
    // Looked at through the descriptor that is written, under the lock: the
    // file looked at is the one emptied.
    char start[SECTION_LINE_KEY.size()];
    const BytesRead got = readAt(opened.file, start, 0);
    if (got.error)
        return leftAsItIs(got.error);
    if (!beginsAsABootText({start, got.bytes}))
        return leftAsItIs({}, Refusal::NotABootText);
    // Emptied at once, as the run starts: whatever ends the run from here
    // on, no older text is left to load.
    if (const HostError error = emptyFile(opened.file))
        return leftAsItIs(error);
    return {std::unique_ptr<BootTextFile>(new BootTextFile(opened.file, status.identity)), {}, Refusal::None};
}

BootTextFile::~BootTextFile() {
    if (file_ == NO_FILE)
        return;
    // Emptied on disk too: a text completed before the run failed (its
    // last line lost) must not come back after a power cut.
    emptyFile(file_);
    flushToDisk(file_);
    unlockFile(file_);
    closeFile(file_);
}

int BootTextFile::write(std::string_view text) {
    if (written_.bytes() == 0 && !text.empty()) {
        firstByte_ = text.front();
        if (const HostError error = writeText(file_, {&HELD_BACK, 1}, &written_))
            return error.code;
        text.remove_prefix(1);
    }
    const HostError error = writeText(file_, text, &written_);
    // The disk takes each piece while the next is made.
    if (!error)
        startFlushToDisk(file_);
    return error.code;
}

bool BootTextFile::stillNamedBy(const std::string& name) const {
    return identity_ != FileIdentity{} && identityOfName(name) == identity_;
}

BootTextFile::Stored BootTextFile::store() {
    // On disk before the first byte goes in, which vouches for the rest: a
    // file system may write the file's pages in any order, and a power cut
    // must never leave the first page with its first byte and no more.
    if (const HostError error = flushToDisk(file_))
        return {error, {}, false};
    // One byte further than was written, so that a longer text is seen too.
    Fingerprint back;
    const auto piece = std::make_unique_for_overwrite<char[]>(READ_BACK_PIECE);
    const BytesFolded got =
        foldFileBytes(back, file_, 0, written_.bytes() + 1, {piece.get(), READ_BACK_PIECE});
    if (got.error)
        return {{}, got.error, false};
    return {{}, {}, back == written_};
}

HostError BootTextFile::complete() {
    if (written_.bytes() == 0)
        return {};
    if (const HostError error = writeByteAt(file_, firstByte_, 0))
        return error;
    return flushToDisk(file_);
}

void BootTextFile::keep() {
    // Every write has been put on disk: the close has nothing left to fail.
    unlockFile(file_);
    closeFile(file_);
    file_ = NO_FILE;
}

} // namespace secdump
