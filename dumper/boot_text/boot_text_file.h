// The boot text on disk, written in place: the system's own open finds it
// (following links as the system's rules for links allow), so that hard
// links, a file mounted over its name, its owner, permissions, ACL and
// extended attributes all stay as they are, and a read-only or sticky
// directory is no obstacle. A regular file that is not empty and does not
// begin as a boot text is left as it is, and so is any other kind of file.
//
// Runs on one file take its exclusive lock, and so come one after the
// other; a file that cannot be locked is left as it is. The text's first
// byte is held back: it is written as a NUL, and the real one goes in
// only at complete(), once the rest is on disk and reads back as written,
// and everything else is known good. So whatever stops a run (any signal,
// a full disk, a power cut) leaves the file empty or beginning with a NUL,
// which no loader takes for a boot text and the next run writes over. A
// run that fails empties it.
#pragma once

#include "boot_text/text_sink.h"
#include "host/file_fingerprint.h"
#include "host/host_file.h"

#include <functional>
#include <memory>
#include <string>

namespace secdump {

class BootTextFile final : public TextSink {
public:
    enum class Refusal { None, NotRegular, NotABootText, NotLocked }; // each is left as it is
    struct Opened {
        std::unique_ptr<BootTextFile> file; // emptied, and locked
        HostError error;                    // without a file: the open's, the lock's or the check's...
        Refusal refusal = Refusal::None;    // ...and what it is instead, or that no lock could be had
    };
    // `beforeWaiting` is called once when another process holds the lock,
    // before the run waits for it.
    static Opened open(const std::string& name, const std::function<void()>& beforeWaiting);
    ~BootTextFile() override; // a text not kept is emptied
    BootTextFile(const BootTextFile&) = delete;
    BootTextFile& operator=(const BootTextFile&) = delete;

    // The error's code (HostError), or 0.
    int write(std::string_view text) override;
    // Whether `name` still leads to the file that was written (it was not
    // moved or replaced meanwhile).
    bool stillNamedBy(const std::string& name) const;
    // Puts what was written on disk, the first byte still held back, and
    // reads it back through the same descriptor: whether the file holds
    // what was written, which another program (cp, that takes no lock)
    // may have written over.
    struct Stored {
        HostError error;     // of putting it on disk...
        HostError readError; // ...or of reading it back
        bool asWritten = false;
    };
    Stored store();
    // Puts the first byte in, and on disk.
    HostError complete();
    // Lets the completed file go, with its text: a text let go otherwise,
    // by the file's end, is emptied.
    void keep();

private:
    BootTextFile(FileHandle file, FileIdentity identity) : file_(file), identity_(identity) {}

    FileHandle file_;
    FileIdentity identity_; // as it was opened: a file renamed since may not say so again
    Fingerprint written_;   // of the bytes written, the NUL held back in the first byte's place
    char firstByte_ = 0;
};

} // namespace secdump
