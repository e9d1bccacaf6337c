/*
 * Gathers stream output in a fixed buffer and passes it to the host's write when the buffer fills,
 * on a flush and at destruction. The first error sticks: later bytes are dropped, though the
 * buffer is still emptied.
 */
#include "host/standard_output.h"

#include "host/file_calls.h"

namespace hostload {

StandardOutput::StandardOutput() { setp(buffer_.data(), buffer_.data() + buffer_.size()); }

StandardOutput::~StandardOutput() { writeOut(); }

void StandardOutput::writeOut() {
    writePendingNow();
    setp(buffer_.data(), buffer_.data() + buffer_.size());
}

void StandardOutput::writePendingNow(std::string_view more) noexcept {
    const auto bytes = static_cast<std::size_t>(pptr() - pbase());
    if (error_ == 0 && bytes != 0)
        error_ = writeStandardOutput(std::string_view(pbase(), bytes));
    if (error_ == 0 && !more.empty())
        error_ = writeStandardOutput(more);
}

StandardOutput::int_type StandardOutput::overflow(int_type c) {
    writeOut();
    // Room is certain here, as writeOut has just reset the pointers; an eof argument stores
    // nothing.
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return error_ != 0 ? traits_type::eof() : traits_type::not_eof(c);
}

int StandardOutput::sync() {
    writeOut();
    return error_ != 0 ? -1 : 0;
}

} // namespace hostload
