// The file in which a run gathers the new boot text until it takes the
// boot text's place. It lies in the directory of the file that the boot
// text's open found (links followed by the system's own open, under the
// system's rules for links), under a name of fixed length that no one can
// guess or take first and that no loader takes for a boot text
// ("secdump-incomplete-k3xq7b2mwa4p"); a signal that ends the run removes it.
#pragma once

#include <memory>
#include <string>

namespace secdump {

class TemporaryFile {
public:
    struct Created {
        // Beside the open file `target`, with its permissions; none when
        // the host cannot say where that file is, or nothing can be created
        // there...
        std::unique_ptr<TemporaryFile> file;
        // ...or when the target's name no longer names it (removed or
        // renamed since it was opened): no text written would be found.
        bool targetNameGone = false;
    };
    static Created createBeside(int target);
    ~TemporaryFile(); // closes it, and removes it unless it took the target's place
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int descriptor() const { return descriptor_; }
    // False where a rename cannot put it in the target's place: a target
    // mounted over its own name, as a container's single-file mount is.
    bool canReplaceTarget() const { return canReplaceTarget_; }
    // 0, or the error number of the close, which can be where a write is
    // found to have failed.
    int close();
    // Puts it in the target's place, under the target's name: 0, or the
    // error number.
    int replaceTarget();

private:
#ifdef _WIN32
    using Directory = std::string; // its path, UTF-8, ending in a separator
#else
    using Directory = int; // a descriptor of it, which long paths and the signal handler need
#endif
    TemporaryFile(const Directory& directory, std::string targetName, std::string name, int descriptor)
        : directory_(directory), targetName_(std::move(targetName)), name_(std::move(name)),
          descriptor_(descriptor) {}

    Directory directory_;
    std::string targetName_; // the target's name in that directory
    std::string name_;       // this file's
    int descriptor_;
    bool canReplaceTarget_ = true;
    bool placed_ = false;
};

} // namespace secdump
