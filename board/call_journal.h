// EVMDSK54X_TRACE: every driver call appends one line to this file, at
// once, so that the journal of a run that ends early is complete.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace board {

class CallJournal {
public:
    explicit CallJournal(std::string path);
    ~CallJournal();
    CallJournal(const CallJournal&) = delete;
    CallJournal& operator=(const CallJournal&) = delete;

    bool usable() const { return path_.empty() || file_ != nullptr; }
    const std::string& path() const { return path_; }
    void record(std::string_view line);

private:
    std::string path_;
    std::FILE* file_ = nullptr;
};

} // namespace board
