#include "boot_text_file.h"

#include "boot_text_writer.h"
#include "host_file.h"
#include "signal_cleanup.h"
#include "temporary_file.h"

#include <cerrno>
#include <optional>
#include <string_view>

namespace secdump {
namespace {

// 0 when the file begins as a boot text, -1 when it does not, else the
// error number of the read.
int checkBeginning(int descriptor) {
    // What secdump writes first, and so what every boot text that is not
    // empty begins with.
    char start[SECTION_LINE_KEY.size()];
    const FileRead got = readAt(descriptor, start, 0);
    if (got.error != 0)
        return got.error;
    // Nothing left to read: another run at the same time emptied it since
    // it was looked at, and there is nothing left to keep either.
    if (got.bytes == 0)
        return 0;
    return std::string_view(start, got.bytes) == SECTION_LINE_KEY ? 0 : -1;
}

// A copy of the text in reads and writes of a mebibyte: few calls, and
// little memory beside the text's own.
constexpr std::size_t COPY_SIZE = std::size_t{1} << 20;

} // namespace

BootTextFile::BootTextFile(Placement placement, int target, bool regular,
                           std::unique_ptr<TemporaryFile> temporary)
    : placement_(placement), target_(target), regular_(regular), temporary_(std::move(temporary)) {}

BootTextFile::Opened BootTextFile::open(const std::string& name) {
    catchEndingSignals();
    // A name given to another file while it was opened (by another run's
    // commit, say) is opened again: a text written into the file it named
    // before would be found under no name.
    constexpr int MOST_OPENS = 8;
    for (int attempt = 0; attempt < MOST_OPENS; ++attempt)
        if (auto opened = openOnce(name))
            return std::move(*opened);
    return {nullptr, ENOENT};
}

std::optional<BootTextFile::Opened> BootTextFile::openOnce(const std::string& name) {
    // Read as well as written: read only to see that it is a boot text.
    int target = openFile(name, Access::ReadWriteText);
    if (target < 0)
        return Opened{nullptr, errno};
    const FileStatus status = statusOf(target);
    if (status.kind == FileKind::Fifo) {
        // Open for reading too, a FIFO does not wait for a reader, and the
        // text would be lost in it when none came: it is opened again for
        // writing alone, as a plain open for writing would, and waits.
        closeFile(target);
        target = openFile(name, Access::WriteText);
        if (target < 0)
            return Opened{nullptr, errno};
        const FileStatus again = statusOf(target);
        if (again.device != status.device || again.inode != status.inode) {
            closeFile(target); // another file put in its place meanwhile
            return Opened{nullptr, EAGAIN};
        }
    }
    if (status.kind != FileKind::Regular)
        return Opened{
            std::unique_ptr<BootTextFile>(new BootTextFile(Placement::InPlace, target, false, nullptr))};

    // Looked at and emptied between another run's copy into it and that
    // copy's cut (copyBack).
    if (const int error = lockFile(target)) {
        closeFile(target);
        return Opened{nullptr, error};
    }
    if (status.size != 0) {
        if (const int checked = checkBeginning(target)) {
            closeFile(target);
            return checked < 0 ? Opened{nullptr, 0, true} : Opened{nullptr, checked};
        }
    }
    // Emptied at once, as the run starts: whatever ends the run from here
    // on, no older text is left to load.
    if (const int error = emptyFile(target)) {
        closeFile(target);
        return Opened{nullptr, error};
    }
    unlockFile(target);
    auto [temporary, nameGone] = TemporaryFile::createBeside(target);
    if (nameGone) {
        closeFile(target);
        return std::nullopt;
    }
    if (!temporary) {
        emptyOnSignal(target);
        return Opened{
            std::unique_ptr<BootTextFile>(new BootTextFile(Placement::InPlace, target, true, nullptr))};
    }
    if (status.links > 1 || !temporary->canReplaceTarget())
        return Opened{std::unique_ptr<BootTextFile>(
            new BootTextFile(Placement::CopyBack, target, true, std::move(temporary)))};
    // On Windows a file that is open cannot be replaced.
    closeFile(target);
    return Opened{
        std::unique_ptr<BootTextFile>(new BootTextFile(Placement::Replace, -1, true, std::move(temporary)))};
}

BootTextFile::~BootTextFile() {
    // A text written into the file itself, in part or whole, is taken out.
    if (!committed_ && target_ >= 0 && regular_)
        emptyFile(target_);
    forgetEmptying();
    if (target_ >= 0) {
        unlockFile(target_); // where copyBack locked it
        closeFile(target_);
    }
}

int BootTextFile::write(std::string_view text) {
    return writeAll(temporary_ ? temporary_->descriptor() : target_, text);
}

int BootTextFile::copyBack() {
    // Another run copies into the same file only once this one's copy is
    // cut to its length, or emptied when it fails: the lock is held until
    // the file is let go.
    if (const int error = lockFile(target_))
        return error;
    // The copy takes the bytes that text mode wrote as they are.
    useBytesAsTheyStand(target_);
    emptyOnSignal(target_);
    const auto buffer = std::make_unique_for_overwrite<char[]>(COPY_SIZE);
    for (std::uint64_t offset = 0;;) {
        const FileRead got = readAt(temporary_->descriptor(), {buffer.get(), COPY_SIZE}, offset);
        if (got.error != 0)
            return got.error;
        if (const int error = writeAll(target_, {buffer.get(), got.bytes}))
            return error;
        offset += got.bytes;
        // Whatever a longer text copied in before left past this one's end goes.
        if (got.bytes < COPY_SIZE)
            return cutFile(target_, offset);
    }
}

int BootTextFile::commit() {
    int error = 0;
    if (placement_ == Placement::Replace) {
        // Closing can be where a write is found to have failed.
        error = temporary_->close();
        if (error == 0)
            error = temporary_->replaceTarget();
    } else {
        if (placement_ == Placement::CopyBack)
            error = copyBack();
        if (error == 0) {
            forgetEmptying();
            unlockFile(target_);
            error = closeFile(target_);
            target_ = -1;
        }
    }
    committed_ = error == 0;
    return error;
}

} // namespace secdump
