// EVMDSK54X_TRACE: every driver call appends one line to this file, at
// once, so that the journal of a run that ends early is complete.
#pragma once

#include "host/board_files.h"

#include <string>
#include <string_view>

namespace board {

class CallJournal {
public:
    // Only a regular file is taken: a FIFO or a device could hold up every
    // driver call, or the open itself, for as long as nobody reads it.
    explicit CallJournal(std::string path);
    ~CallJournal();
    CallJournal(const CallJournal&) = delete;
    CallJournal& operator=(const CallJournal&) = delete;

    bool usable() const { return path_.empty() || file_ != NO_FILE; }
    const std::string& path() const { return path_; }
    // Why the journal cannot be used.
    const std::string& problem() const { return problem_; }
    void record(std::string_view line);

private:
    std::string path_;
    FileHandle file_ = NO_FILE;
    std::string problem_;
};

} // namespace board
