#include "call_journal.h"

namespace board {

CallJournal::CallJournal(std::string path) : path_(std::move(path)) {
    if (!path_.empty())
        file_ = std::fopen(path_.c_str(), "ab");
}

CallJournal::~CallJournal() {
    if (file_)
        std::fclose(file_);
}

void CallJournal::record(std::string_view line) {
    if (!file_)
        return;
    std::fwrite(line.data(), 1, line.size(), file_);
    std::fputc('\n', file_);
    std::fflush(file_);
}

} // namespace board
