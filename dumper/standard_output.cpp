/*
 * Gathers output in a buffer and writes it to the descriptor when the buffer fills, on a flush and
 * at destruction; the first write error is kept and stops every later write.
 */
#include "standard_output.h"

#include "host_file.h"

#include <string_view>

namespace secdump {
namespace {

constexpr int STANDARD_OUTPUT = 1; // the descriptor, on every host

} // namespace

StandardOutput::StandardOutput() { setp(buffer_.data(), buffer_.data() + buffer_.size()); }

StandardOutput::~StandardOutput() { writeOut(); }

void StandardOutput::writeOut() {
    const auto bytes = static_cast<std::size_t>(pptr() - pbase());
    if (error_ == 0 && bytes != 0)
        error_ = writeAll(STANDARD_OUTPUT, std::string_view(pbase(), bytes));
    // Emptied after an error too, dropping the bytes: overflow stores its character without
    // checking for room.
    setp(buffer_.data(), buffer_.data() + buffer_.size());
}

StandardOutput::int_type StandardOutput::overflow(int_type c) {
    writeOut();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return error_ == 0 ? traits_type::not_eof(c) : traits_type::eof();
}

int StandardOutput::sync() {
    writeOut();
    return error_ == 0 ? 0 : -1;
}

} // namespace secdump
