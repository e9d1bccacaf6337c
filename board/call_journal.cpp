#include "call_journal.h"

#include "host/board_files.h"

namespace board {

CallJournal::CallJournal(std::string path) : path_(std::move(path)) {
    if (!path_.empty())
        file_ = openRegularFile(path_, FileUse::Append, problem_);
}

CallJournal::~CallJournal() {
    if (file_ != NO_FILE)
        closeFile(file_);
}

void CallJournal::record(std::string_view line) {
    if (file_ == NO_FILE)
        return;
    // One write a line: lines of runs that share a journal do not interleave.
    std::string text(line);
    text += '\n';
    appendAll(file_, text);
}

} // namespace board
