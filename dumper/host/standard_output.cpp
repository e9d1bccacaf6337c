/*
 * Collects what the stream prints in a fixed buffer and hands it to writeStandardOutput when the
 * buffer fills, on a flush and at destruction. The first error is kept and stops later writes.
 */
#include "host/standard_output.h"

#include "host/standard_streams.h"

#include <string_view>

namespace secdump {

StandardOutput::StandardOutput() { setp(buffer_.data(), buffer_.data() + buffer_.size()); }

StandardOutput::~StandardOutput() { writeOut(); }

void StandardOutput::writeOut() {
    const auto bytes = static_cast<std::size_t>(pptr() - pbase());
    if (!error_ && bytes != 0)
        error_ = writeStandardOutput(std::string_view(pbase(), bytes));
    // Emptied even after an error, so that overflow has room for its character.
    setp(buffer_.data(), buffer_.data() + buffer_.size());
}

StandardOutput::int_type StandardOutput::overflow(int_type c) {
    writeOut();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return error_ ? traits_type::eof() : traits_type::not_eof(c);
}

int StandardOutput::sync() {
    writeOut();
    return error_ ? -1 : 0;
}

} // namespace secdump
