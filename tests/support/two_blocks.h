// A boot text of two blocks of one section, as secdump writes it: a section
// line and a first block of six words, then a further block of one word
// that begins with its src_addr line. The comments give the line numbers.
#pragma once

#include <stdexcept>
#include <string>

namespace test_support {

inline const std::string TWO_BLOCKS = "Section = .text\n"                      // 1
                                      "src_addr = 0x0 \n"                      // 2
                                      "length = 0x6 (6) \n"                    // 3
                                      "dest_addr = 0x80\n"                     // 4
                                      "space = 0\n"                            // 5
                                      "    \n"                                 // 6
                                      "0xFF00,  0x00FF,  0x8000,  0x7FFF,  \n" // 7
                                      "    0x0080,  0x0043,  \n"               // 8
                                      "\n"                                     // 9
                                      "checksum = 0x  C3\n"                    // 10
                                      "\n"                                     // 11
                                      "src_addr = 0x0 \n"                      // 12
                                      "length = 0x1 (1) \n"                    // 13
                                      "dest_addr = 0x86\n"                     // 14
                                      "space = 0\n"                            // 15
                                      "    \n"                                 // 16
                                      "0x1234,  \n"                            // 17
                                      "\n"                                     // 18
                                      "checksum = 0x1234\n"                    // 19
                                      "\n";

// What hostload prints for its two blocks.
inline const std::string FIRST_BLOCK = "\n**    Writing data section for HPI boot\n"
                                       "Section Length: 0x6\n"
                                       "Destination Address: 0x80\n\n";
inline const std::string SECOND_BLOCK = "\n**    Writing data section for HPI boot\n"
                                        "Section Length: 0x1\n"
                                        "Destination Address: 0x86\n\n";
// The simulated board's journal lines of their writes, with its default handles.
inline const std::string FIRST_WRITE = "evmdsk54x_hpi_write hpi=18512 count=6 dest=0x80 0 0 -> 1";
inline const std::string SECOND_WRITE = "evmdsk54x_hpi_write hpi=18512 count=1 dest=0x86 0 0 -> 1";

// The text with CR LF line ends.
inline std::string withCrLf(const std::string& text) {
    std::string crlf;
    for (char c : text)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return crlf;
}

// The text with the first `from` in it made `to`: a piece of it changed.
inline std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    if (at == std::string::npos)
        throw std::invalid_argument("no " + from);
    return text.replace(at, from.size(), to);
}

} // namespace test_support
