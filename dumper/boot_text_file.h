// The boot text on disk. The system's own open finds it (following links as
// the system's rules for links allow); a file there that is not empty and
// does not begin with a section line is not a boot text and is left as it
// is. A boot text is emptied as the run starts, and the new text is written
// to a temporary file beside it (temporary_file.h), which takes its place
// only when the run completes. So it only ever holds nothing or a whole
// run's text: a run that ends any other way leaves it empty, also when a
// signal stops it, and two runs at once leave one run's whole text.
//
// Two cases keep the file itself: a boot text with more than one name (hard
// links), or mounted over its own name, gets the new text copied into it at
// the end, under the file's exclusive lock, and is cut to the text's length,
// so that every name holds it and runs at once leave one run's whole text;
// one in a directory where no temporary file can be made gets the text
// written into it as the run goes, as a plain open for writing would.
// There a run that fails or is stopped by a signal that can be caught
// empties it again; only a run killed outright (SIGKILL, a power cut) can
// leave part of a text behind, and two runs at once can mix theirs.
//
// One that is not a regular file (a device, a FIFO) is written in place and
// never read. A name that leads to another file once it is open (another
// run's commit put its text there, or the file was removed) is opened
// again, so that the text goes where the name leads.
#pragma once

#include "text_sink.h"

#include <memory>
#include <optional>
#include <string>

namespace secdump {

class TemporaryFile;

class BootTextFile final : public TextSink {
public:
    struct Opened {
        std::unique_ptr<BootTextFile> file;
        int error = 0;             // without a file: the error number that opening it left...
        bool notABootText = false; // ...or it holds something else, and was left as it is
    };
    static Opened open(const std::string& name);
    ~BootTextFile() override; // an uncommitted text is dropped
    BootTextFile(const BootTextFile&) = delete;
    BootTextFile& operator=(const BootTextFile&) = delete;

    int write(std::string_view text) override;
    // Puts the new text in the boot text's place: 0, or the error number.
    int commit();

private:
    enum class Placement {
        Replace,  // the temporary file takes the boot text's place
        CopyBack, // the temporary file's text is copied into the boot text at the end
        InPlace,  // the text is written into the boot text as it comes
    };
    BootTextFile(Placement placement, int target, bool regular, std::unique_ptr<TemporaryFile> temporary);
    // None when the name no longer named the file once it was open.
    static std::optional<Opened> openOnce(const std::string& name);
    int copyBack();

    Placement placement_;
    int target_;   // the boot text, open; -1 once the temporary file holds all
    bool regular_; // whether the boot text is a regular file, which can be emptied
    std::unique_ptr<TemporaryFile> temporary_;
    bool committed_ = false;
};

} // namespace secdump
