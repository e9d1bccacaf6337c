// The boot text on disk. It only ever holds nothing or a whole text: it is
// emptied (or created) as the run starts, the new text is written to a
// temporary file beside it, and that file takes the boot text's place only
// when the run completes. A run that ends any other way leaves it empty and
// removes the temporary file, also when a signal that can be caught stops
// it; a run killed outright leaves the temporary file behind, under a name
// that says what it is and that no loader takes for a boot text
// ("prog.out.c.incomplete-4711"). Whatever two runs at once do, the boot
// text ends up empty or holding one run's whole text.
//
// A boot text name that is a symbolic link is followed, as opening it for
// writing would follow it; one that is not a regular file (a device, a
// FIFO) is written in place.
#pragma once

#include "text_sink.h"

#include <memory>
#include <string>

namespace secdump {

class BootTextFile final : public TextSink {
public:
    struct Opened {
        std::unique_ptr<BootTextFile> file;
        std::string failedName; // without a file: the one that could not be opened...
        int error = 0;          // ...and the error number of its open
    };
    static Opened open(const std::string& name);
    ~BootTextFile() override; // an uncommitted text is dropped
    BootTextFile(const BootTextFile&) = delete;
    BootTextFile& operator=(const BootTextFile&) = delete;

    int write(std::string_view text) override;
    // Puts the new text in the boot text's place: 0, or the error number.
    int commit();

private:
    BootTextFile(std::string target, std::string temporary, int descriptor)
        : target_(std::move(target)), temporary_(std::move(temporary)), descriptor_(descriptor) {}

    std::string target_;    // the boot text, its links followed
    std::string temporary_; // empty when the text is written in place
    int descriptor_;        // of the file being written
    bool committed_ = false;
};

// Opens descriptors 0, 1 and 2 on the null device where they are closed, so
// that the boot text cannot take the place of standard output and receive
// the listing. Called first thing.
void holdStandardDescriptors();

} // namespace secdump
