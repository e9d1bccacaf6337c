// A boot text of two blocks of one section, as secdump writes it: a section
// line and a first block of six words, then a further block of one word
// that begins with its src_addr line. The comments give the line numbers.
#pragma once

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

// The text with CR LF line ends.
inline std::string withCrLf(const std::string& text) {
    std::string crlf;
    for (char c : text)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return crlf;
}

} // namespace test_support
