// An output stream that throws away what it is given, so that a fuzz run's
// memory does not grow with what the code under test prints.
#pragma once

#include <ostream>
#include <streambuf>

class DiscardBuffer : public std::streambuf {
protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

class DiscardStream : public std::ostream {
public:
    DiscardStream() : std::ostream(&buffer_) {}

private:
    DiscardBuffer buffer_;
};
